// Scaled whole pictures for the squashing effects.
#include "transitions/squash.h"

#include "gfx/image_ops.h"

zvBitmap* OpenSquashWork(const zvTransitionParams* p) { return AllocScreenBitmap(p->width, p->height); }

int32_t ShowScaled(const zvTransitionParams* p, zvBitmap* work, const zvBitmap* picture, int32_t x, int32_t y,
                   int32_t w, int32_t h) {
  if (picture == nullptr || w < 1 || h < 1) return 0;
  int32_t code =
      ScaleImage(picture, nullptr, nullptr, 0, 0, work, p->width, p->height, w, h, 0, 0, nullptr, nullptr, nullptr);
  if (code != 0) return code;
  BlitToDisplay(p, work, 0, 0, x, y, w, h, p->width, p->height, nullptr, nullptr);
  return 0;
}
