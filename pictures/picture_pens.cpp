// What the paletted readers share: their pens and the depth those give; the
// freeing of a decoded picture.
#include "gfx/argb.h"
#include "gfx/memory_charge.h"
#include "pictures/picture_readers.h"

// A size that is not positive gives null, which the callers report as out of memory.
uint8_t* AllocPens(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  return (uint8_t*)AllocCharged((uint64_t)width * (uint64_t)height);
}

// depth is the fewest bits that hold the highest pen used, with the see-through pen included and
// the count capped by numColors. With highest pen 5 of 16 colours, used is 6 and depth is 3. In
// header mode the pens are freed.
void TakeDecodedPens(uint8_t* pens, int32_t what, zvDecodedPicture* out) {
  int32_t highest = out->masking == 2 ? out->transparentColor : 0;
  size_t count = (size_t)out->width * (size_t)out->height;
  for (size_t i = 0; i < count; i++)
    if (pens[i] > highest) highest = pens[i];
  int32_t used = highest + 1 < out->numColors ? highest + 1 : out->numColors;
  int32_t depth = 1;
  while (depth < 8 && (1 << depth) < used) depth++;
  out->depth = depth;
  out->hasAlpha = 0;
  if (what == ZV_DECODE_HEADER) FreeCharged(pens);
  else out->pens = pens;
}

// Both pointers are nulled after freeing.
void FreeDecodedPicture(zvDecodedPicture* picture) {
  FreeCharged(picture->pens);
  FreeARGB(picture->argb);
  picture->pens = nullptr;
  picture->argb = nullptr;
}
