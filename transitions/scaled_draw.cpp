// Scaling into work bitmaps and drawing the result on the display.
#include "transitions/scaled_draw.h"

#include <algorithm>

#include "gfx/image_ops.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/store.h"

int32_t ScaleIntoWork(const zvBitmap* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                      zvBitmap* work, int32_t dx, int32_t dy, int32_t limitW, int32_t limitH) {
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1 || dx < 0 || dy < 0) return 0;
  const int64_t w = std::min<int64_t>({dw, (int64_t)work->Width - dx, limitW});
  const int64_t h = std::min<int64_t>({dh, (int64_t)work->Height - dy, limitH});
  if (w < 1 || h < 1) return 0;
  // A header over the part of the work bitmap that receives the pixels: the
  // scaling writes from its top-left corner as far as it reaches.
  zvBitmap* part = WrapBitmap(BitmapPixel(work, dx, dy), (int32_t)w, (int32_t)h, work->Format, work->BytesPerRow);
  if (!part) return 1000;
  int32_t result =
      ScaleImage(source, nullptr, nullptr, sx, sy, part, sw, sh, dw, dh, 0, 0, nullptr, nullptr, nullptr);
  DisposeBitmap(part);
  return result;
}

void VisibleExtent(const zvTransitionParams* p, int32_t x, int32_t y, int32_t w, int32_t h, int32_t* visibleW,
                   int32_t* visibleH) {
  // A clip region bounds display drawing in place of the target's size.
  int64_t right = p->destWidth, bottom = p->destHeight;
  if (CurrentTarget && CurrentTarget->clipRegion) {
    right = std::max<int64_t>(right, (int64_t)CurrentTarget->clipRegion->x + CurrentTarget->clipRegion->width);
    bottom = std::max<int64_t>(bottom, (int64_t)CurrentTarget->clipRegion->y + CurrentTarget->clipRegion->height);
  }
  int64_t vw = std::min<int64_t>(w, right - x), vh = std::min<int64_t>(h, bottom - y);
  if (vw < 1 || vh < 1 || (int64_t)x + w <= 0 || (int64_t)y + h <= 0) vw = vh = 0;
  *visibleW = (int32_t)vw;
  *visibleH = (int32_t)vh;
}

int32_t DrawScaled(const zvTransitionParams* p, const zvBitmap* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                   int32_t dw, int32_t dh, int32_t x, int32_t y, zvBitmap* work) {
  if (dw < 1 || dh < 1) return 0;
  int32_t vw, vh;
  VisibleExtent(p, x, y, dw, dh, &vw, &vh);
  if (vw < 1 || vh < 1) return 0;
  int32_t result = ScaleIntoWork(source, sx, sy, sw, sh, dw, dh, work, 0, 0, vw, vh);
  if (result != 0) return result;
  vw = std::min(vw, work->Width);
  vh = std::min(vh, work->Height);
  BlitToDisplay(p, work, 0, 0, x, y, vw, vh, vw, vh, nullptr, nullptr);
  return 0;
}
