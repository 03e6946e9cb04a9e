// The drawing module: OpenCV's line, polygon fill and polyline behind a plain
// C interface. It is built as a shared module of its own and loaded when the
// first shape is drawn, so that a player that never draws a shape never
// loads OpenCV (and the numeric libraries it pulls in).
#pragma once

#include <cstdint>

#include "gfx/coverage_mask.h"

// Each call draws into a target already checked by its caller and returns 0,
// or 1 when OpenCV refused (nothing drawn).
extern "C" {
int zvOpenCVLine(const zvRasterTarget* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t antialias,
                 int32_t thickness);
// thickness 0 fills the contour, others stroke it closed.
int zvOpenCVPolygon(const zvRasterTarget* target, const zvPoint* points, int32_t count, int32_t antialias,
                    int32_t thickness);
}
