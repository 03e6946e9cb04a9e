// Reading an outline font's tag file.
#include "objects/otag_file.h"

#include <cstring>

#include "base/error_codes.h"
#include "gfx/bytes.h"

// The string at an offset, or null when it does not end inside the file.
static const char* StringAt(const uint8_t* data, size_t size, uint32_t offset) {
  // A zero byte must lie between the offset and the end, so the returned string never runs past
  // the buffer.
  if (offset >= size || !memchr(data + offset, 0, size - offset)) return nullptr;
  return (const char*)data + offset;
}

int ParseOtagFile(const uint8_t* data, size_t size, zvOtagInfo* out) {
  memset(out, 0, sizeof(*out));
  out->sizeFactor = ZV_OT_DEFAULT_FACTOR;
  // The first pair is the identifier and the file's own length, which must equal size exactly;
  // this is why the loop starts at offset 8.
  if (size < 16 || LoadBE32(data) != ZV_OT_FILE_IDENT || LoadBE32(data + 4) != size) return ZV_ERR_WITH_TEXT;
  bool ended = false;
  for (size_t at = 8; at + 8 <= size; at += 8) {
    uint32_t tag = LoadBE32(data + at), value = LoadBE32(data + at + 4);
    if (tag == 0) {
      ended = true;
      break;
    }
    if ((tag & ZV_OT_INDIRECT) && value >= size) return ZV_ERR_WITH_TEXT;
    switch (tag) {
      case ZV_OT_ENGINE:
        if (!(out->engine = StringAt(data, size, value))) return ZV_ERR_WITH_TEXT;
        break;
      case ZV_OT_FAMILY:
        out->family = StringAt(data, size, value);
        break;
      case ZV_OT_FONT_FILE:
        out->fontFile = StringAt(data, size, value);
        break;
      case ZV_OT_SPACE_WIDTH:
        out->spaceWidth = (int32_t)value;
        break;
      case ZV_OT_Y_SIZE_FACTOR:
        // Both halves must be nonzero: 0x00020000 has denominator 0 and falls back to the default.
        out->sizeFactor = (value >> 16) && (value & 0xFFFF) ? value : ZV_OT_DEFAULT_FACTOR;
        break;
      default:
        break;
    }
  }
  // A list whose zero tag never appears within size fails, as does an empty engine name.
  if (!ended || !out->engine || !*out->engine) return ZV_ERR_WITH_TEXT;
  return 0;
}
