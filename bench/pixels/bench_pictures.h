// The pictures every pixel benchmark works on: a colourful picture with a
// round alpha channel (opaque middle, soft edge, transparent corners), the
// same picture premultiplied for pixman, and masks of two kinds.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/bitmap.h"

// The sizes and formats the goals name.
struct BenchSize {
  int32_t width, height;
};
extern const BenchSize kBenchSizes[2];
extern const int32_t kBenchFormats[3];

// Colour of pixel (x, y) as 0xRRGGBB and its alpha: round (soft edge) or
// noisy (every pixel its own weight).
uint32_t BenchColour(int32_t x, int32_t y);
uint8_t BenchAlpha(int32_t x, int32_t y, int32_t width, int32_t height, bool noisy);

// The picture in a PixelFormat and its alpha plane.
zvBitmap* BenchBitmap(int32_t format, int32_t width, int32_t height);
zvPlane* BenchAlphaPlane(int32_t width, int32_t height, bool noisy);
// A 1-bit mask: an ellipse filling the picture, or random bits.
zvPlane* BenchMask(int32_t width, int32_t height, bool noisy);
// The picture as premultiplied 0xAARRGGBB words for pixman's a8r8g8b8.
std::vector<uint32_t> BenchPremultiplied(int32_t width, int32_t height, bool noisy);

// Places of count objects of side x side scattered over a width x height
// display, the same in every run.
struct BenchPosition {
  int32_t x, y;
};
std::vector<BenchPosition> BenchPositions(int32_t count, int32_t width, int32_t height, int32_t side);

