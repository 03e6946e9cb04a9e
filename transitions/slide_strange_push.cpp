// STRANGEPUSH: the even rows of the new picture slide in from one side and
// the odd rows from the other (from the left and right for 99, from the top
// and bottom for 100). A work bitmap R of the picture's size starts as the old
// display under the picture; each frame the two line sets go into R at their
// offsets and R goes to the display at the object's position.
//
// The even and odd line sets are copied row by row straight from the new
// picture: a row of R takes a row of the new picture when the source row is
// of the set that slides in there, which is what blitting a picture of those
// rows through a mask of those rows would give.
#include <algorithm>

#include "gfx/raster.h"
#include "transitions/transition.h"

namespace {

// 99: row r of the set i (its parity) takes the new picture's columns
// W - k..W-1 at 0 (even rows) or columns 0..k-1 at W - k (odd rows).
void SlideRowsIn(const zvBitmap* nw, zvBitmap* r, int32_t W, int32_t H, int32_t k) {
  for (int32_t y = 0; y < H; y++) {
    if ((y & 1) == 0) BlitBitmap(nw, W - k, y, r, 0, y, k, 1);
    else BlitBitmap(nw, 0, y, r, W - k, y, k, 1);
  }
}

// 100: the even source rows H - k..H-1 go to R rows 0..k-1, the odd source
// rows 0..k-1 to R rows H - k..H-1.
void SlideColumnsIn(const zvBitmap* nw, zvBitmap* r, int32_t W, int32_t H, int32_t k) {
  for (int32_t j = 0; j < k; j++) {
    int32_t even = H - k + j, odd = j;
    if ((even & 1) == 0) BlitBitmap(nw, 0, even, r, 0, j, W, 1);
    if ((odd & 1) == 1) BlitBitmap(nw, 0, odd, r, 0, H - k + j, W, 1);
  }
}

}  // namespace

int32_t PlayStrangePush(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  if (W < 1 || H < 1 || p->newPicture == nullptr) return 0;
  const bool vertical = p->effect == 100;
  const int32_t n = vertical ? H : W;
  int32_t s = SpeedToStep(p->speed, n, 60, 120, 30);
  s = s <= 0 ? 2 : s + (s & 1);
  zvBitmap* r = AllocScreenBitmap(W, H);
  if (r == nullptr) return 1000;
  if (p->oldPicture != nullptr)
    CopyBitmapClipped(p->oldPicture, p->x, p->y, r, 0, 0, W, H, p->destWidth, p->destHeight, W, H);
  for (int64_t kk = s;; kk += s) {
    const bool last = kk >= n;
    const int32_t k = last ? n : (int32_t)kk;
    if (BeginEffectFrame(p)) break;
    if (vertical) SlideColumnsIn(p->newPicture, r, W, H, k);
    else SlideRowsIn(p->newPicture, r, W, H, k);
    BlitToDisplay(p, r, 0, 0, p->x, p->y, W, H, W, H, nullptr, nullptr);
    EndEffectFrame();
    if (last) break;
  }
  DisposeBitmap(r);
  return 0;
}
