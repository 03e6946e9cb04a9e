// Reading the .font contents file and choosing the entry for a height.
#include "objects/font_contents.h"

#include <cstring>

#include "base/error_codes.h"
#include "gfx/bytes.h"

// Every entry is checked before one is picked, so a single damaged entry fails the whole file. The
// count is a 16-bit field, so at most 65535 entries are read.
int ChooseFontContentsEntry(const uint8_t* data, size_t size, int32_t ySize, zvFontContentsEntry* out) {
  if (size < 4) return ZV_ERR_WITH_TEXT;
  uint32_t id = LoadBE16(data), count = LoadBE16(data + 2);
  if (id != ZV_FONT_CONTENTS_ID && id != ZV_FONT_CONTENTS_TAGGED_ID) return ZV_ERR_WITH_TEXT;
  // Entries are 260 bytes each after the 4-byte header, so a count of 3 needs at least 780 bytes
  // after it; the 64-bit product cannot overflow.
  if (count == 0 || (uint64_t)count * ZV_FONT_CONTENTS_ENTRY_SIZE > size - 4) return ZV_ERR_WITH_TEXT;
  // Tagged entries give the last two bytes of the name field to the tag count, which leaves 254
  // bytes for the name.
  size_t nameField = id == ZV_FONT_CONTENTS_ID ? 256 : 254;
  int best = -1;
  int64_t bestScore = 0;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* e = data + 4 + (size_t)i * ZV_FONT_CONTENTS_ENTRY_SIZE;
    int32_t h = (int32_t)LoadBE16(e + 256);
    // The name must be non-empty and end with a NUL inside its field.
    if (!memchr(e, 0, nameField) || e[0] == 0) return ZV_ERR_WITH_TEXT;
    // Exact heights win, then smaller ones (nearest first), then larger ones.
    int64_t score = h == ySize ? 0 : h < ySize ? (int64_t)(ySize - h) : 100000 + (h - ySize);
    // The strict comparison keeps the first of equal scores. For a ySize of 11, heights 11, 9 and
    // 13 score 0, 2 and 100002, so 9 beats 13.
    if (best < 0 || score < bestScore) {
      best = (int)i;
      bestScore = score;
    }
  }
  const uint8_t* e = data + 4 + (size_t)best * ZV_FONT_CONTENTS_ENTRY_SIZE;
  memset(out, 0, sizeof(*out));
  memcpy(out->fileName, e, nameField);
  out->fileName[nameField - 1] = 0;
  out->ySize = (int32_t)LoadBE16(e + 256);
  out->style = e[258];
  out->flags = e[259];
  return 0;
}
