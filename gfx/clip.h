// Clipping of rectangles to bitmaps, in 64-bit so that no coordinate or size
// a script passes can overflow on the way.
#pragma once

#include <cstdint>

// A rectangle clipped to an area: its position and size, and how far its
// top-left corner moved (to be added to any position that goes with it).
struct zvClipRect {
  int32_t x, y, w, h;
  int32_t skipX, skipY;
};

// (x, y, w, h) clipped to 0..areaW-1 x 0..areaH-1; false when nothing is left.
bool ClipToArea(int64_t x, int64_t y, int64_t w, int64_t h, int32_t areaW, int32_t areaH,
                zvClipRect* r);

// A copy of w x h pixels from (sx, sy) to (dx, dy), clipped to a source area
// and a destination area; false when nothing is left.
struct zvBlitRect {
  int32_t sx, sy, dx, dy, w, h;
};
bool ClipBlit(int64_t sx, int64_t sy, int32_t sourceW, int32_t sourceH, int64_t dx, int64_t dy,
              int32_t destW, int32_t destH, int64_t w, int64_t h, zvBlitRect* r);

// Narrows an already clipped copy so that its source also lies inside a
// second area at the same source coordinates (a mask, an alpha plane).
bool ClipBlitSource(zvBlitRect* r, int32_t areaW, int32_t areaH);
