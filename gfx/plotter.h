// The plotter: writes the pixels of one drawing (an outline or a line
// segment) into a picture with a colour or a texture, a weight, a clip
// region, a 1-bit mask plane and an 8-bit alpha plane. PaintShape prepares
// the state and chooses the feeder: coverage masks (CompositeCoverage), the
// Bresenham walk (DrawThickLine) or the antialiased walk (DrawWuLine).
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/polygon.h"

// A clip region as the plotter sees it: a rectangle and an optional shape
// mask over it (leftmost pixel in the top bit, set = drawable).
struct zvPlotClip {
  int32_t x, y, width, height;
  const uint8_t* mask;
  int32_t maskBytesPerRow;
};

struct zvSegment {
  int32_t x1, y1, x2, y2;
};

struct zvPlotState {
  uint8_t* pixels;
  int32_t rowPixels;
  int32_t bytesPerPixel;  // 0: no destination bitmap
  const uint8_t* texturePixels;
  int32_t textureRowPixels;
  uint8_t* maskPlane;
  int32_t maskBytesPerRow;
  uint8_t* alphaPlane;
  int32_t alphaBytesPerRow;
  int32_t thickness;
  int32_t pixelFormat;
  uint32_t color;
  uint32_t nativePixel;
  int32_t weight;
  int32_t opacity;
  int32_t red, green, blue;
  int32_t clipOn;
  int32_t clipX, clipY, clipWidth, clipHeight;
  const uint8_t* clipMask;
  int32_t clipMaskBytesPerRow;
  int32_t clearMaskBit;
  // The extent that every destination (bitmap, planes, texture) has: no
  // pixel outside 0..limitWidth-1 x 0..limitHeight-1 is ever written.
  int32_t limitWidth, limitHeight;
};

// One drawing: an outline (count points) or, when a segment is given, one
// line. Thin segments are drawn with their own coordinates; everything else
// goes through a width x height coverage mask placed at (x, y), in whose
// coordinates the points or the segment are given. thickness is the line or
// outline width; filled outlines ignore it. transparency 0..255; maskValue 1
// clears mask bits instead of setting them. Any of bitmap, mask, alpha, clip,
// texture and segment may be NULL.
struct zvPaintSpec {
  int32_t x = 0, y = 0, width = 0, height = 0;
  zvBitmap* bitmap = nullptr;
  const zvPoint* points = nullptr;
  int32_t count = 0;
  uint32_t colour = 0;
  int32_t transparency = 0;
  int32_t maskValue = 0;
  int32_t filled = 0;
  zvPlane* mask = nullptr;
  zvPlane* alpha = nullptr;
  const zvPlotClip* clip = nullptr;
  zvBitmap* texture = nullptr;
  const zvSegment* segment = nullptr;
  int32_t thickness = 1;
  int32_t antialias = 0;
};
// Draws it: 0, ZV_ERR_OUT_OF_MEMORY when the coverage mask cannot be had, or
// ZV_ERR_CANNOT_OPEN when the drawing module cannot be loaded (nothing is
// drawn then); a bitmap that cannot be locked draws nothing and is no error.
int32_t PaintShape(const zvPaintSpec& spec);

// Writes one pixel with the state's weight (no-op outside the clip region or
// the destination).
void BlendPlotPixel(zvPlotState* state, int32_t x, int32_t y);

// Plots every covered pixel of a coverage mask placed at (x, y): opaque mode
// with the state's weight, weighted mode with the coverage (times the
// opacity) as weight.
void CompositeCoverage(const uint8_t* data, int32_t x, int32_t y, zvPlotState* state, int32_t width,
                       int32_t height, int32_t rowStep, int32_t opaque);

// A segment, both ends included: a Bresenham walk with runs of the state's
// thickness across it, and an antialiased walk in 16.16 fixed point over
// 16-bit coordinates. Only the part inside the destination is walked.
void DrawThickLine(zvPlotState* state, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void DrawWuLine(zvPlotState* state, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
