// What the band and block wipes share: drawing a rectangle of the new picture
// given along two axes, so that one routine serves both the column and the
// row form of an effect, and the step rule with its upper bound.
//
// The wipes never look at the old picture: what is not drawn yet still shows
// the old display. Each routine is written for one axis (a along the first
// axis, b along the second); with the axes swapped the same code draws the
// other form.
#pragma once

#include <cstdint>

#include "transitions/transition.h"

// Whether the record holds a picture to bring in; a routine without one ends
// at once without a frame.
bool WipeHasPicture(const zvTransitionParams* p);

// The picture's extents along the routine's two axes: (width, height), or
// (height, width) with the axes swapped.
void WipeExtents(const zvTransitionParams* p, bool swapAxes, int64_t* alongA, int64_t* alongB);

// Draw (a, b, lengthA, lengthB): the rectangle (x, y, width, height) of the
// new picture, or (y, x, height, width) with the axes swapped, to its place on
// the display through the picture's mask. The rectangle is cut to the picture
// first, in 64 bits, so no step or position can overflow or reach outside it.
void DrawWipeRect(const zvTransitionParams* p, bool swapAxes, int64_t a, int64_t b, int64_t lengthA,
                  int64_t lengthB);

// SpeedToStep bounded above by limit; the bound wins even when it is 0.
int64_t WipeStep(int32_t speed, int64_t extent, int32_t normalDivisor, int32_t fastDivisor, int32_t slowDivisor,
                 int64_t limit);
