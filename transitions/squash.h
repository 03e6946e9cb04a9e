// What the squashing effects (FLIPCOIN, CRUSH) share: whole pictures scaled
// to a size per frame and shown at a display position. They play only for
// whole background pictures, at display position (0, 0).
#pragma once

#include <cstdint>

#include "transitions/transition.h"

// A bitmap of the picture's size that every scaled frame is made in, so that
// no frame allocates; null when memory is short.
zvBitmap* OpenSquashWork(const zvTransitionParams* p);

// Scales the whole picture (W x H) to w x h in the work bitmap and shows it at
// (x, y) on the display. A size below 1 draws nothing. 0 or the scaling's
// error.
int32_t ShowScaled(const zvTransitionParams* p, zvBitmap* work, const zvBitmap* picture, int32_t x, int32_t y,
                   int32_t w, int32_t h);
