// Flood fill of locked pixels: from a start point every pixel that can be
// reached without crossing the border colour is painted in the fill colour,
// inside a limit rectangle.
#pragma once

#include <cstdint>

struct zvFloodFillJob {
  uint8_t* pixels;  // lock base
  int32_t width, height;
  int32_t rowPixels;
  uint32_t border;  // native pixel values (ColorToPixel)
  uint32_t fill;
  int32_t left, top;  // the fill stays in left .. left + width - 1, top .. top + height - 1
};

// Pixels compare as whole 32-bit words, as 16-bit words, or for 3-byte
// pixels as b0 << 16 | b1 << 8 | b2. The painted set: the start pixel (unless
// it has the border colour) and every pixel reached from a painted one by a
// step left or right onto a pixel that is not of the border colour, or by a
// step up or down onto a pixel of neither the border nor the fill colour.
// Pending runs are kept on a stack of their own, so no picture is too large;
// a start point outside the limits paints nothing.
void FloodFillPixels32(const zvFloodFillJob* job, int32_t x, int32_t y);
void FloodFillPixels24(const zvFloodFillJob* job, int32_t x, int32_t y);
void FloodFillPixels16(const zvFloodFillJob* job, int32_t x, int32_t y);
