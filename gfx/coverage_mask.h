// Coverage masks: 8-bit single-channel pictures, zero where nothing is drawn
// and up to 255 where a shape covers the pixel, rasterised by OpenCV. Rows
// are aligned to 4 bytes. Every OpenCV call is checked beforehand and runs
// inside a try block: an error draws nothing and never reaches the caller.
// Only a drawing module that cannot be loaded is reported.
#pragma once

#include <cstdint>

#include "gfx/polygon.h"

struct zvCoverageMask {
  uint8_t* data;
  int32_t width, height;
  int32_t rowStep;  // (width + 3) & ~3
};

enum : int32_t {
  COVERAGE_VALUE = 255,
  COVERAGE_MAX_THICKNESS = 255,    // thicker lines draw nothing
  COVERAGE_MAX_OUTLINE = 32767,    // the thickest outline OpenCV strokes
  COVERAGE_MAX_POINTS = 1 << 20
};

// A zero-filled mask; NULL when the size is not allowed or memory is short.
zvCoverageMask* CreateCoverageMask(int32_t width, int32_t height);
// NULL is allowed.
void ReleaseCoverageMask(zvCoverageMask* mask);

// A zero-filled mask in a buffer kept between drawings (no allocation once it
// is large enough); NULL as above. Give it back with the box of rows and
// columns that may have been drawn into, which is cleared again.
zvCoverageMask* AcquireCoverageScratch(int32_t width, int32_t height);
void ReturnCoverageScratch(zvCoverageMask* mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Any picture of 1 to 4 bytes per pixel can be drawn into directly: every
// covered pixel gets the value's bytes (antialiased drawing blends toward
// them, so only plain drawing is exact).
struct zvRasterTarget {
  uint8_t* data;
  int32_t width, height, rowStep, bytesPerPixel;
  uint8_t value[4];
};
// The rasterising calls return 0, also when their arguments make them draw
// nothing, or ZV_ERR_CANNOT_OPEN when the drawing module cannot be loaded
// (nothing drawn; the next call tries again).
int32_t RasterizeLineTarget(const zvRasterTarget* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t antialias, int32_t thickness);
int32_t RasterizePolygonTarget(const zvRasterTarget* target, const zvPoint* points, int32_t count, int32_t antialias,
                               int32_t thickness);

// One line (round ends for thickness 2 and more), 8-connected or antialiased.
// A thickness below 1 or above COVERAGE_MAX_THICKNESS draws nothing.
int32_t RasterizeLineMask(zvCoverageMask* mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t antialias,
                          int32_t thickness);
// One contour: thickness 0 fills it, 1..COVERAGE_MAX_OUTLINE strokes it as
// a closed polyline; other thicknesses and counts below 1 draw nothing. (An
// outline's width is bounded by its picture, which is at most
// ZV_BITMAP_MAX_SIDE wide: every outline a picture can hold is drawn.)
int32_t RasterizePolygonMask(zvCoverageMask* mask, const zvPoint* points, int32_t count, int32_t antialias,
                             int32_t thickness);
