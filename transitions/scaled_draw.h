// Scaled drawing for the scaling effects: pictures are scaled into a work
// bitmap made once per effect (only pixels; the rows and columns that cannot
// be seen are left out where they lie right of or below the display) and
// copied to the display from there.
#pragma once

#include <cstdint>

#include "transitions/transition.h"

// Scales the source rectangle (sx, sy, sw x sh) to dw x dh into the work
// bitmap at (dx, dy), as far as the work bitmap reaches and at most
// limitW x limitH of it. A size below 1 scales nothing. 0 or an error.
int32_t ScaleIntoWork(const zvBitmap* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                      zvBitmap* work, int32_t dx, int32_t dy, int32_t limitW, int32_t limitH);

// The source rectangle scaled to dw x dh and drawn on the display at (x, y)
// through the work bitmap (at least dw x dh, or what of it is seen). A size
// below 1 draws nothing. 0 or an error.
int32_t DrawScaled(const zvTransitionParams* p, const zvBitmap* source, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                   int32_t dw, int32_t dh, int32_t x, int32_t y, zvBitmap* work);

// How much of a rectangle of width w at x (height h at y) can be seen on the
// display: w cut at the display's right edge (h at its bottom edge), or 0
// when nothing of it can be seen.
void VisibleExtent(const zvTransitionParams* p, int32_t x, int32_t y, int32_t w, int32_t h, int32_t* visibleW,
                   int32_t* visibleH);
