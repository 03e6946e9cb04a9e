// DIAGONAL: rows of blocks run in from the left, each row one frame after
// the row above it, so that a staircase sweeps from the top-left corner.
#include <algorithm>

#include "transitions/transition.h"

int32_t PlayDiagonal(zvTransitionParams* p) {
  int32_t b = SpeedToStep(p->speed, p->width, 60, 20, 130);
  if (b > p->width) b = p->width / 2;
  if (b < 1) b = 1;  // a picture one pixel wide
  const int64_t rows = p->height / b + 1, end = (int64_t)p->width + p->height;
  for (int64_t k = 1;; k++) {
    if (BeginEffectFrame(p)) return 0;
    const int64_t t = std::min(k * b, end);
    const int64_t n = std::min(k, rows);
    for (int64_t j = 0; j < n; j++) DrawNewRect(p, (int32_t)(t - b * (j + 1)), (int32_t)(b * j), b, b);
    EndEffectFrame();
    if (k * b > end) return 0;
  }
}
