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

// A coordinate reckoned in 64 bits, held inside the 32-bit range.
int32_t Hold32(int64_t v);

// A rectangle by its inclusive corners.
struct zvCorners {
  int32_t x1, y1, x2, y2;
};

// The corners of (x, y, w, h), computed in 64 bits and held inside the
// 32-bit range, so that a rectangle placed near its end never overflows a
// sum; false when the rectangle is empty.
bool RectCorners(int64_t x, int64_t y, int64_t w, int64_t h, zvCorners* c);

// A coordinate of an object of the size held between just outside the near
// edge (-size) and just outside the far edge (extent) of an area: inside
// the area nothing changes, and an object far outside stays outside while
// no sum of its position can overflow.
int32_t HoldBesideArea(int64_t v, int32_t size, int32_t extent);

// A copy of w x h pixels from (sx, sy) to (dx, dy), clipped to a source area
// and a destination area; false when nothing is left.
struct zvBlitRect {
  int32_t sx, sy, dx, dy, w, h;
};
bool ClipBlit(int64_t sx, int64_t sy, int32_t sourceW, int32_t sourceH, int64_t dx, int64_t dy,
              int32_t destW, int32_t destH, int64_t w, int64_t h, zvBlitRect* r);

// A copy as a caller asks for it: width x height from (sx, sy) of a source
// to (dx, dy) of a destination, within the sizes the caller gives for the
// two (the copy is also held to their real sizes).
struct zvBlitArea {
  int32_t sx = 0, sy = 0, dx = 0, dy = 0;
  int32_t width = 0, height = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;
  int32_t destWidth = 0, destHeight = 0;
};

// Narrows an already clipped copy so that its source also lies inside a
// second area at the same source coordinates (a mask, an alpha plane).
bool ClipBlitSource(zvBlitRect* r, int32_t areaW, int32_t areaH);
