// The extent of a run of text, as the font service measures it and the text
// formatter widens it for edges and shadows.
#pragma once

#include <cstdint>

struct zvTextExtent {
  int32_t width;        // advance of the text
  int32_t height;       // font height
  int32_t minX, minY;   // leftmost ink column; top of the ink relative to the baseline
  int32_t maxX, maxY;   // rightmost ink column; bitmap fonts: height - 1, outline: ink bottom
  int32_t boxWidth;     // width of the run's cell
  int32_t extraTop, extraBottom, extraLeft, extraRight;  // room for edge and shadow
};
