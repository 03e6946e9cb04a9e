// Rectangles, templates, pixels and lines on bitmaps. Every operation clips to
// its source and its destination, so no coordinate or size can reach outside
// a bitmap. A NULL destination means the window view (SetWindowBitmap) with
// its offsets added, and nothing when there is none, except for BlitMask and
// BlitTemplateRGB, which print their one line and draw nothing.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

// Plain copy. Pixel bitmaps of any two formats (32-bit words keep their alpha
// byte), planar bitmaps plane by plane, 8-bit planes byte by byte; a source
// and destination of other kinds copy nothing. Overlapping areas of one
// bitmap are copied as if through a buffer.
void BlitBitmap(const zvBitmap* source, int32_t sx, int32_t sy, zvBitmap* destination, int32_t dx,
                int32_t dy, int32_t width, int32_t height);

// Copies the source pixels whose mask bit (at the same source position) is set.
void BlitMask(const zvBitmap* source, int32_t sx, int32_t sy, zvBitmap* destination, int32_t dx,
              int32_t dy, int32_t width, int32_t height, const zvPlane* mask);

// Draws the set bits of a 1-bit template from (sx, sy) at (dx, dy): in a pen
// (pixel bitmaps take the pen's colour, planar bitmaps its bits, 8-bit planes
// its number) or in a 0xRRGGBB colour (pixel bitmaps only). Clear bits leave
// the destination.
void BlitTemplatePen(const zvPlane* templ, int32_t sx, int32_t sy, zvBitmap* destination, int32_t dx,
                     int32_t dy, int32_t width, int32_t height, int32_t pen);
void BlitTemplateRGB(const zvPlane* templ, int32_t sx, int32_t sy, zvBitmap* destination, int32_t dx,
                     int32_t dy, int32_t width, int32_t height, uint32_t colour);

// Rectangle fills: a 0xRRGGBB colour (pixel bitmaps), or a pen.
void FillRectRGB(zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t colour);
void FillRectPen(zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pen);

// One pixel: with the pen flag its pen number (pixel bitmaps: the first pen
// of that colour, 0 when none), else its 0xRRGGBB colour (planes: the pen's
// colour). 0 for a NULL bitmap and outside the bitmap.
uint32_t ReadPixelColor(const zvBitmap* bitmap, int32_t x, int32_t y, int penFlag);
// Writes one pixel: the colour as a pen with the pen flag, else as 0xRRGGBB.
void PlotPixel(zvBitmap* destination, int32_t x, int32_t y, uint32_t colour, int penFlag);

// A one-pixel line from (x1, y1) to (x2, y2), both ends included.
void DrawLineRGB(zvBitmap* destination, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

// Waits until blits have written their memory (ours are done when they return).
void WaitBlitter();
