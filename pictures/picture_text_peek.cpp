// The headers of the text picture formats: PNM ("P1".."P6", and PAM: "P7"
// and a line feed) and XPM, read by their readers' own header functions
// (picture_pnm.cpp, picture_xpm.cpp), and XV thumbnails ("P7 332", the size
// on the line after "#END_OF_COMMENTS"). No XV header may take more than
// kMostHeaderBytes of the file.
#include <cctype>
#include <cstring>

#include "pictures/picture_peek.h"
#include "pictures/picture_readers.h"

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

bool PeekPnm(zvChunkFile* file, zvPictureHeader* header) {
  zvPnmHeader pnm;
  return ReadPnmHeader(file, &pnm) && ClaimPicture(header, ZV_FORMAT_PNM, pnm.width, pnm.height);
}

bool PeekXpm(zvChunkFile* file, zvPictureHeader* header) {
  zvXpmHeader xpm;
  return ReadXpmHeader(file, &xpm) && ClaimPicture(header, ZV_FORMAT_XPM, xpm.width, xpm.height);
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

bool PeekTextPictureHeader(zvChunkFile* file, const uint8_t* head, zvPictureHeader* header) {
  bool pnm = head[0] == 'P' && ((head[1] >= '1' && head[1] <= '6') || (head[1] == '7' && head[2] == '\n'));
  bool xpm = std::memcmp(head, "/* XPM */", 9) == 0, xv = std::memcmp(head, "P7 332", 6) == 0;
  if (!pnm && !xpm && !xv) return false;
  if (xv) {
    TextReader in{file, 0, kMostHeaderBytes};
    return SeekChunkFile(file, 0, 1) >= 0 && PeekXv(&in, head, header);
  }
  return xpm ? PeekXpm(file, header) : PeekPnm(file, header);
}
