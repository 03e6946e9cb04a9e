// The headers of the text picture formats, read as their decoder reads
// them: PNM ("P1".."P6", numbers between white space and comments), XPM
// (the first quoted string: width, height, colours, characters a pixel) and
// XV thumbnails ("P7 332", the size on the line after "#END_OF_COMMENTS").
// No header may take more than kMostHeaderBytes of the file; an XPM is read
// to its last row, as its decoder trusts its rows' lengths.
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>

#include "player/platform/pictures/picture_peek.h"

namespace {

const int64_t kMostHeaderBytes = 1 << 20;

// The file's bytes from its start, one at a time.
struct TextReader {
  zvChunkFile* file;
  int64_t read;
  int64_t most;  // how many may be read
  // The next byte, or -1 at the end of the file or of the room given.
  int32_t Next() {
    if (read >= most) return -1;
    read++;
    return GetChunkFileByte(file);
  }
};

// A PNM number: white space and comments ('#' to the end of the line)
// before it; -1 when there is none or it passes what an int holds.
int64_t PnmNumber(TextReader* in) {
  int32_t c;
  do {
    c = in->Next();
    if (c == '#')
      while (c >= 0 && c != '\r' && c != '\n') c = in->Next();
  } while (c >= 0 && std::isspace(c));
  if (c < 0 || !std::isdigit(c)) return -1;
  int64_t number = 0;
  while (c >= 0 && std::isdigit(c)) {
    number = number * 10 + (c - '0');
    if (number > INT32_MAX) return -1;
    c = in->Next();
  }
  return number;
}

bool PeekPnm(TextReader* in, const uint8_t* head, zvPictureHeader* header) {
  if (head[0] != 'P' || head[1] < '1' || head[1] > '6' || !std::isspace(head[2])) return false;
  in->Next();
  in->Next();
  int64_t width = PnmNumber(in), height = PnmNumber(in);
  if (width < 0 || height < 0) return false;
  return ClaimPicture(header, ZV_FORMAT_PNM, width, height);
}

// A decimal number as scanf's %d reads it; false when there is none or it
// passes what an int holds.
bool ScanInt(const char** at, int64_t* value) {
  const char* p = *at;
  while (std::isspace((unsigned char)*p)) p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (!std::isdigit((unsigned char)*p)) return false;
  int64_t n = 0;
  for (; std::isdigit((unsigned char)*p); p++) {
    n = n * 10 + (*p - '0');
    if (n > INT32_MAX) return false;
  }
  *value = negative ? -n : n;
  *at = p;
  return true;
}

// Skips to the next quoted string and reads past it: its length (with
// at most keep of its bytes in out), or -1 when the file ends first.
int64_t XpmString(TextReader* in, char* out, size_t keep) {
  int32_t c;
  do c = in->Next();
  while (c >= 0 && c != '"');
  int64_t n = 0;
  for (c = in->Next(); c >= 0 && c != '"'; c = in->Next()) {
    if ((size_t)n < keep) out[n] = (char)c;
    n++;
  }
  return c < 0 ? -1 : n;
}

// The decoder reads every row as width x characters-a-pixel bytes after its
// opening quote and 3 more, without looking, and trusts every pixel's key to
// be a colour's (it crashes on one that is not): its rows must be exactly
// that long with the closing quote where it belongs and no quote in the two
// bytes after it, and hold only keys of its colours. The colour strings come
// first, each at least the characters of its key.
bool XpmBodyHoldsTogether(TextReader* in, int64_t width, int64_t height, int64_t colours, int64_t perPixel) {
  if (colours > in->most || width * perPixel > in->most || height > in->most) return false;
  std::unordered_set<std::string> keys;
  std::string text;
  for (int64_t i = 0; i < colours; i++) {
    text.resize((size_t)perPixel);
    if (XpmString(in, text.data(), text.size()) < perPixel) return false;
    keys.insert(text);
  }
  std::string row((size_t)(width * perPixel), '\0');
  for (int64_t y = 0; y < height; y++) {
    if (XpmString(in, row.data(), row.size()) != width * perPixel) return false;
    for (int64_t x = 0; x < width; x++) {
      text.assign(row, (size_t)(x * perPixel), (size_t)perPixel);
      if (keys.count(text) == 0) return false;
    }
    for (int k = 0; k < 2; k++)
      if (int32_t c = in->Next(); c < 0 || c == '"') return false;
  }
  return true;
}

// The decoder takes a table of every colour and a line of every row's
// characters beside its pixels.
bool PeekXpm(TextReader* in, const uint8_t* head, zvPictureHeader* header) {
  if (std::memcmp(head, "/* XPM */", 9) != 0) return false;
  char line[256];
  int64_t n = XpmString(in, line, sizeof line);
  if (n < 0 || n + 1 > (int64_t)sizeof line) return false;
  line[n] = '\0';
  const char* at = line;
  int64_t width, height, colours, perPixel;
  if (!ScanInt(&at, &width) || !ScanInt(&at, &height) || !ScanInt(&at, &colours) || !ScanInt(&at, &perPixel))
    return false;
  // No picture needs a million characters a pixel.
  if (width <= 0 || height <= 0 || colours <= 0 || perPixel <= 0 || perPixel > (1 << 20)) return false;
  in->most = in->file->size;
  if (!XpmBodyHoldsTogether(in, width, height, colours, perPixel)) return false;
  header->tableBytes = colours * (perPixel + 48) + width * perPixel;
  return ClaimPicture(header, ZV_FORMAT_XPM, width, height);
}

// One line of at most size - 1 bytes, carriage returns dropped; false at the
// end of the file or for a longer line.
bool XvLine(TextReader* in, char* line, size_t size) {
  size_t n = 0;
  for (;;) {
    int32_t c = in->Next();
    if (c < 0) return false;
    if (c == '\r') continue;
    if (c == '\n') break;
    if (n + 1 >= size) return false;
    line[n++] = (char)c;
  }
  line[n] = '\0';
  return true;
}

bool PeekXv(TextReader* in, const uint8_t* head, zvPictureHeader* header) {
  if (std::memcmp(head, "P7 332", 6) != 0) return false;
  char line[1024];
  if (!XvLine(in, line, sizeof line)) return false;
  while (XvLine(in, line, sizeof line)) {
    if (std::strncmp(line, "#BUILTIN:", 9) == 0) return false;
    if (std::strncmp(line, "#END_OF_COMMENTS", 16) != 0) continue;
    if (!XvLine(in, line, sizeof line)) return false;
    const char* at = line;
    int64_t width, height;
    if (!ScanInt(&at, &width) || !ScanInt(&at, &height) || width < 0 || height < 0) return false;
    return ClaimPicture(header, ZV_FORMAT_XV, width, height);
  }
  return false;
}

}  // namespace

bool PeekTextPictureHeader(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header) {
  bool pnm = head[0] == 'P' && head[1] >= '1' && head[1] <= '6';
  bool xpm = std::memcmp(head, "/* XPM */", 9) == 0, xv = std::memcmp(head, "P7 332", 6) == 0;
  if (!pnm && !xpm && !xv) return false;
  if (SeekChunkFile(file, 0, 1) < 0) return false;
  TextReader in{file, 0, kMostHeaderBytes};
  return PeekPnm(&in, head, header) || PeekXpm(&in, head, header) || PeekXv(&in, head, header);
}
