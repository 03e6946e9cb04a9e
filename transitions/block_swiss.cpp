// SWISS: four rectangles grow from the corners until they meet; each frame
// draws only the strips between the previous rectangles and the new ones.
#include "transitions/block_pattern.h"

int32_t PlaySwiss(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const int32_t s = LimitedBlockStep(p->speed, W > H ? W : H, 120, 240, 60);
  int32_t pw = 0, ph = 0;
  for (int64_t n = s;; n += s) {
    if (BeginEffectFrame(p)) return 0;
    int32_t qw, qh;
    GrowingRect(W, H, (int32_t)n, &qw, &qh);
    if (qw > W / 2) {
      DrawNewRect(p, 0, 0, W, H);
      EndEffectFrame();
      return 0;
    }
    // Top left.
    DrawNewRect(p, pw, 0, qw - pw, qh);
    DrawNewRect(p, 0, ph, qw, qh - ph);
    // Bottom left.
    DrawNewRect(p, 0, H - qh, qw, qh - ph);
    DrawNewRect(p, pw, H - ph, qw - pw, ph);
    // Bottom right and top right.
    DrawNewRect(p, W - qw, H - qh, qw, qh - ph);
    DrawNewRect(p, W - qw, H - ph, qw - pw, ph);
    DrawNewRect(p, W - qw, 0, qw - pw, qh);
    DrawNewRect(p, W - qw, ph, qw, qh - ph);
    pw = qw;
    ph = qh;
    EndEffectFrame();
  }
}
