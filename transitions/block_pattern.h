// What the block-pattern and scaling effects share: the limited step of the
// pattern effects, and the other side of a rectangle that keeps the
// picture's proportions.
#pragma once

#include <cstdint>

#include "transitions/transition.h"

// SpeedToStep over the extent, then limited to 1..30.
inline int32_t LimitedBlockStep(int32_t speed, int32_t extent, int32_t normalDivisor, int32_t fastDivisor,
                                int32_t slowDivisor) {
  int32_t s = SpeedToStep(speed, extent, normalDivisor, fastDivisor, slowDivisor);
  return s < 1 ? 1 : s > 30 ? 30 : s;
}

// trunc(smaller / larger * n + 1.0), at least 1: the side that follows n.
inline int32_t ProportionalSide(int32_t smaller, int32_t larger, int32_t n) {
  double v = (double)smaller / (double)larger * (double)n + 1.0;
  if (v < 1.0) return 1;
  if (v > 2147483647.0) return 2147483647;
  return (int32_t)v;
}

// The growing rectangle of SWISS and QUADRECT for the running size n: n runs
// along the picture's longer side, the other side follows.
inline void GrowingRect(int32_t w, int32_t h, int32_t n, int32_t* qw, int32_t* qh) {
  if (w < h) {
    *qh = n;
    *qw = ProportionalSide(w, h, n);
  } else {
    *qw = n;
    *qh = ProportionalSide(h, w, n);
  }
}
