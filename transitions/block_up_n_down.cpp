// UPNDOWN: eight columns wiped in pairs, one column of each pair downwards
// and the other upwards, the pairs one after another.
#include "transitions/block_pattern.h"

int32_t PlayUpNDown(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const int32_t s = LimitedBlockStep(p->speed, W > H ? W : H, 60, 120, 30);
  const int32_t cw = W / 8 + 1, e = H - s - 1;
  // (down, up) column of each pair, in order.
  static const int32_t pairs[4][2] = {{0, 1}, {3, 2}, {4, 5}, {7, 6}};
  for (int32_t k = 0; k < 4; k++) {
    for (int32_t o = 0;;) {
      if (BeginEffectFrame(p)) return 0;
      if (o > e) o = e;
      const int32_t up = o + s <= H ? H - o - s : 0;
      DrawNewRect(p, cw * pairs[k][0], o, cw, s + 2);
      DrawNewRect(p, cw * pairs[k][1], up - 1, cw, s + 2);
      if (o == e && k == 3) {
        DrawNewRect(p, 0, 0, W, H);
        EndEffectFrame();
        return 0;
      }
      EndEffectFrame();
      if (o == e) break;
      o += s;
    }
  }
  return 0;
}
