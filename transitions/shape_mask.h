// What the shape-mask wipes (STAR, CLOCKWIPE, SUN) share: a 1-bit mask M of
// the picture's size into which each frame's shape is filled and which is
// never cleared, so that the revealed area is the union of every shape so far;
// each frame a rectangle of the display shows the old picture with the new one
// through M on top.
#pragma once

#include <cstdint>

#include "gfx/polygon.h"
#include "transitions/transition.h"

struct zvShapeWork {
  zvPlane* mask;       // M, W x H, cleared once
  zvPoint* clipA;      // the polygon's clipping passes, in turn
  zvPoint* clipB;
  int32_t* crossings;  // one entry per edge of a clipped polygon
  int32_t maxPoints;   // most points a shape may have (its closing point included)
};

// Allocates the work memory for shapes of at most maxPoints points; 1000 when
// it cannot be had (nothing stays allocated then).
int32_t OpenShapeWork(const zvTransitionParams* p, int32_t maxPoints, zvShapeWork* work);
void CloseShapeWork(zvShapeWork* work);

// The growth per frame of STAR and SUN: the step of the larger side with the
// divisors 12 / 6 / 24, limited to 1..100.
int32_t ShapeGrowth(const zvTransitionParams* p);

// Clips the polygon (count points, at most maxPoints) to the picture with four
// edge passes and fills it into M. A polygon clipped flat onto one row or one
// column covers the run of its points there.
void FillShape(zvShapeWork* work, const zvTransitionParams* p, const zvPoint* points, int32_t count);

// Shows the rectangle (sx, sy, w, h) of the picture at (X + sx, Y + sy): the
// old picture with the new one through M on top. Both go straight to the
// display (nothing is presented before the frame wait), which gives the same
// frame as composing them in a work bitmap first, without its copy.
void ShowThroughMask(const zvTransitionParams* p, zvShapeWork* work, int32_t sx, int32_t sy, int32_t w,
                     int32_t h);
