// HSPLIT and VSPLIT: in each half of the picture two strips start at the
// half's quarter point and move apart; HSPLIT splits the width into vertical
// strips, VSPLIT the height into horizontal ones.
#include "transitions/block_pattern.h"

int32_t PlaySplit(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const bool rows = p->effect == ZV_FX_VSPLIT;
  const int32_t extent = rows ? H : W;
  const int32_t s = LimitedBlockStep(p->speed, W > H ? W : H, 120, 240, 60);
  const int32_t q = extent / 4, half = extent / 2, second = half + (extent & 1);
  // A strip at position v of the split extent, s thick, across the picture.
  auto strip = [&](int32_t v) {
    if (rows) DrawNewRect(p, 0, v, W, s);
    else DrawNewRect(p, v, 0, s, H);
  };
  int32_t l = q, r = q;
  for (bool first = true;; first = false) {
    if (BeginEffectFrame(p)) return 0;
    int32_t previous = l;
    if (!first) {
      l = l - s > 0 ? l - s : 0;
      r = (r < half ? r : half) + s;
    }
    strip(l);
    strip(r);
    strip(second + l);
    strip(second + r);
    if (!first && previous <= s) {
      DrawNewRect(p, 0, 0, W, H);
      EndEffectFrame();
      return 0;
    }
    EndEffectFrame();
  }
}
