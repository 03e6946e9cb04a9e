// XPM pictures (version 3, as C source): the values string, a string a
// colour, a string a row; C comments between the strings are skipped. A
// colour takes its "c" value, else its "g", "g4" or "m" one: "None" (see
// through), #RGB to #RRRRGGGGBBBB, or an X11 colour name. Up to 256
// colours give pens (None the see-through pen), more give ARGB words (None
// alpha 0).
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/bytes.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_peek.h"
#include "pictures/picture_readers.h"
#include "pictures/x11_colours.h"

namespace {

// No colour string needs more characters than its key and this.
const int64_t kMostColourText = 4096;
const uint32_t kNone = 0xFFFFFFFFu;

struct XpmReader {
  zvChunkFile* file;
  // Skips to the next string outside comments and reads past it: its
  // length, with at most keep of its bytes in out; -1 when the file ends
  // first.
  int64_t String(char* out, int64_t keep) {
    int32_t c = GetChunkFileByte(file), last = 0;
    while (c >= 0 && c != '"') {
      if (last == '/' && c == '*') {
        int32_t before = 0;
        c = GetChunkFileByte(file);
        while (c >= 0 && !(before == '*' && c == '/')) {
          before = c;
          c = GetChunkFileByte(file);
        }
        c = c < 0 ? c : 0;
      }
      last = c;
      c = c < 0 ? c : GetChunkFileByte(file);
    }
    if (c < 0) return -1;
    int64_t n = 0;
    for (c = GetChunkFileByte(file); c >= 0 && c != '"'; c = GetChunkFileByte(file)) {
      if (n < keep) out[n] = (char)c;
      n++;
    }
    return c < 0 ? -1 : n;
  }
};

// #RGB, #RRGGBB, #RRRGGGBBB or #RRRRGGGGBBBB: one digit is repeated, more
// than two are cut to their top two.
bool HexColour(std::string_view text, uint32_t* rgb) {
  size_t digits = text.size() - 1;
  if (digits == 0 || digits % 3 != 0 || digits > 12) return false;
  size_t each = digits / 3;
  uint32_t v = 0;
  for (size_t ch = 0; ch < 3; ch++) {
    uint32_t channel = 0;
    for (size_t i = 0; i < each; i++) {
      int c = std::tolower((unsigned char)text[1 + ch * each + i]);
      if (!std::isxdigit(c)) return false;
      channel = channel << 4 | (uint32_t)(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    channel = each == 1 ? channel * 17 : channel >> 4 * (each - 2);
    v = v << 8 | channel;
  }
  *rgb = v;
  return true;
}

bool ColourValue(std::string_view text, uint32_t* rgb) {
  if (text.size() == 4 && strncasecmp(text.data(), "none", 4) == 0) {
    *rgb = kNone;
    return true;
  }
  if (!text.empty() && text[0] == '#') return HexColour(text, rgb);
  return LookupX11Colour(text.data(), text.size(), rgb);
}

// The colour of a colour string's text after its key: the words after the
// first of "c", "g", "g4" and "m" that it has, up to the next key word.
bool ParseColour(std::string_view text, uint32_t* rgb) {
  static const char* const kKeys[] = {"c", "g", "g4", "m"};
  std::string_view value[4];
  int32_t key = -1;
  bool skip = false;  // the words of an "s" (symbolic name)
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace((unsigned char)text[at])) at++;
    size_t start = at;
    while (at < text.size() && !std::isspace((unsigned char)text[at])) at++;
    std::string_view word = text.substr(start, at - start);
    if (word.empty()) break;
    int32_t isKey = -1;
    for (int32_t k = 0; k < 4; k++)
      if (word == kKeys[k]) isKey = k;
    if (isKey >= 0 || word == "s") {
      key = isKey;
      skip = isKey < 0;
      continue;
    }
    if (key < 0 || skip) continue;
    // The words of one value, with the spaces between them.
    const char* first = value[key].empty() ? word.data() : value[key].data();
    value[key] = std::string_view(first, (size_t)(word.data() + word.size() - first));
  }
  for (const std::string_view& v : value)
    if (!v.empty()) return ColourValue(v, rgb);
  return false;
}

struct XpmPicture {
  zvXpmHeader h;
  uint32_t* colours;  // 0xRRGGBB or kNone, one a colour
  char* keys;         // colours x perPixel characters
  int32_t* direct;    // keys of 1 or 2 characters: the colour of each, or -1
  std::unordered_map<std::string_view, int32_t> longer;
  char* row;   // a row's characters
  char* text;  // a colour string
};

int32_t FindColour(const XpmPicture* x, const char* key) {
  if (x->direct != nullptr) {
    uint32_t i = (uint8_t)key[0];
    if (x->h.perPixel == 2) i = i << 8 | (uint8_t)key[1];
    return x->direct[i];
  }
  auto found = x->longer.find(std::string_view(key, (size_t)x->h.perPixel));
  return found == x->longer.end() ? -1 : found->second;
}

int32_t ReadColours(XpmReader* in, XpmPicture* x) {
  int64_t cpp = x->h.perPixel;
  char* key = x->keys;
  for (int64_t i = 0; i < x->h.colours; i++, key += cpp) {
    int64_t n = in->String(x->text, cpp + kMostColourText);
    if (n < cpp || n > cpp + kMostColourText) return ZV_ERR_CANNOT_LOAD_PICTURE;
    std::memcpy(key, x->text, (size_t)cpp);
    uint32_t rgb;
    if (!ParseColour(std::string_view(x->text + cpp, (size_t)(n - cpp)), &rgb)) return ZV_ERR_CANNOT_LOAD_PICTURE;
    x->colours[i] = rgb;
    if (FindColour(x, key) >= 0) continue;  // the first of a key's colours counts
    if (x->direct != nullptr) {
      uint32_t d = (uint8_t)key[0];
      if (cpp == 2) d = d << 8 | (uint8_t)key[1];
      x->direct[d] = (int32_t)i;
    } else {
      x->longer.emplace(std::string_view(key, (size_t)cpp), (int32_t)i);
    }
  }
  return 0;
}

// Row y's colour numbers through put(x, colour).
template <typename Put>
bool ReadRow(XpmReader* in, XpmPicture* x, Put put) {
  int64_t need = x->h.width * x->h.perPixel;
  if (in->String(x->row, need) < need) return false;
  for (int64_t i = 0; i < x->h.width; i++) {
    int32_t colour = FindColour(x, x->row + i * x->h.perPixel);
    if (colour < 0) return false;
    put(i, colour);
  }
  return true;
}

int32_t ReadPens(XpmReader* in, XpmPicture* x, int32_t what, zvDecodedPicture* out) {
  out->numColors = (int32_t)x->h.colours;
  for (int32_t i = 0; i < out->numColors; i++) {
    out->palette[i] = x->colours[i] & 0xFFFFFF;
    if (x->colours[i] == kNone && out->masking != 2) {
      out->masking = 2;
      out->transparentColor = i;
    }
  }
  uint8_t* pens = AllocPens(out->width, out->height);
  if (pens == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t y = 0; y < out->height; y++) {
    uint8_t* row = pens + (size_t)y * (size_t)out->width;
    if (!ReadRow(in, x, [row](int64_t i, int32_t colour) { row[i] = (uint8_t)colour; })) {
      FreeCharged(pens);
      return ZV_ERR_CANNOT_LOAD_PICTURE;
    }
  }
  TakeDecodedPens(pens, what, out);
  return 0;
}

int32_t ReadArgb(XpmReader* in, XpmPicture* x, int32_t what, zvDecodedPicture* out) {
  bool none = false;
  for (int64_t i = 0; i < x->h.colours; i++) none |= x->colours[i] == kNone;
  out->depth = none ? 32 : 24;
  out->hasAlpha = none ? 1 : 0;
  if (what == ZV_DECODE_HEADER) return 0;
  uint8_t* argb = AllocARGB(out->width, out->height);
  if (argb == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  uint32_t opaque = none ? 0xFF000000u : 0;
  for (int32_t y = 0; y < out->height; y++) {
    uint8_t* row = argb + (size_t)y * (size_t)out->width * 4;
    bool read = ReadRow(in, x, [row, x, opaque](int64_t i, int32_t colour) {
      uint32_t c = x->colours[colour];
      StoreBE32(row + 4 * i, c == kNone ? 0x00FFFFFFu : c | opaque);
    });
    if (!read) {
      FreeARGB(argb);
      return ZV_ERR_CANNOT_LOAD_PICTURE;
    }
  }
  out->argb = argb;
  return 0;
}

// What the map of longer keys costs, an entry (its other tables are charged
// as they are allocated).
int64_t MapBytes(const zvXpmHeader& h) { return h.perPixel > 2 ? h.colours * 64 : 0; }

int32_t ReadPicture(XpmReader* in, XpmPicture* x, int32_t what, zvDecodedPicture* out) {
  const zvXpmHeader& h = x->h;
  x->colours = (uint32_t*)AllocCharged((uint64_t)h.colours * 4);
  x->keys = (char*)AllocCharged((uint64_t)(h.colours * h.perPixel));
  x->row = (char*)AllocCharged((uint64_t)(h.width * h.perPixel));
  x->text = (char*)AllocCharged((uint64_t)(h.perPixel + kMostColourText));
  size_t direct = h.perPixel == 1 ? 256 : h.perPixel == 2 ? 65536 : 0;
  if (direct != 0) x->direct = (int32_t*)AllocCharged(direct * sizeof *x->direct);
  if (x->colours == nullptr || x->keys == nullptr || x->row == nullptr || x->text == nullptr ||
      (direct != 0 && x->direct == nullptr))
    return ZV_ERR_OUT_OF_MEMORY;
  if (direct != 0) std::memset(x->direct, 0xFF, direct * sizeof *x->direct);
  int32_t rc = ReadColours(in, x);
  if (rc != 0) return rc;
  return h.colours <= 256 ? ReadPens(in, x, what, out) : ReadArgb(in, x, what, out);
}

}  // namespace

bool ReadXpmHeader(zvChunkFile* file, zvXpmHeader* header) {
  char line[256];
  if (SeekChunkFile(file, 0, 1) < 0 || ReadChunkFileBuffered(file, line, 9) != 9 ||
      std::memcmp(line, "/* XPM */", 9) != 0)
    return false;
  XpmReader in{file};
  int64_t n = in.String(line, sizeof line);
  if (n < 0 || n + 1 > (int64_t)sizeof line) return false;
  line[n] = '\0';
  const char* at = line;
  zvXpmHeader h;
  if (!ScanInt(&at, &h.width) || !ScanInt(&at, &h.height) || !ScanInt(&at, &h.colours) ||
      !ScanInt(&at, &h.perPixel))
    return false;
  // No picture needs a million characters a pixel.
  if (h.width < 0 || h.height < 0 || h.colours <= 0 || h.perPixel <= 0 || h.perPixel > (1 << 20)) return false;
  *header = h;
  return true;
}

int32_t DecodeXpmPicture(zvChunkFile* file, const zvPictureHeader* claimed, int32_t what, zvDecodedPicture* out) {
  XpmPicture x{};
  if (!ReadXpmHeader(file, &x.h) || x.h.width != claimed->width || x.h.height != claimed->height ||
      !BitmapSizeAllowed(x.h.width, x.h.height))
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  // Every colour and every row is a string of at least its characters.
  int64_t least = x.h.colours * x.h.perPixel + x.h.height * x.h.width * x.h.perPixel;
  if (least > file->size) return ZV_ERR_CANNOT_LOAD_PICTURE;
  int64_t table = MapBytes(x.h);
  if (!ChargeMemory((uint64_t)table)) return ZV_ERR_OUT_OF_MEMORY;
  out->width = (int32_t)x.h.width;
  out->height = (int32_t)x.h.height;
  XpmReader in{file};
  int32_t rc = ReadPicture(&in, &x, what, out);
  x.longer = {};
  FreeCharged(x.colours);
  FreeCharged(x.keys);
  FreeCharged(x.row);
  FreeCharged(x.text);
  FreeCharged(x.direct);
  ReleaseMemory((uint64_t)table);
  return rc;
}
