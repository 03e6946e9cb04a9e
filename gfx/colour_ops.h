// Per-pixel colour operations on locked bitmaps (replace, gray, invert, tint,
// blend), the angled linear gradient and brush tiling. Each operation comes
// in members for 4-, 3- and 2-byte pixels; pixel (x, y) of a rectangle lies at
// pixels + (y * rowPixels + x) * bytes per pixel. The workers trust their
// rectangle to lie inside the bitmap; DrawGradient and TileBrush clip.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

// Replacement table: {old, new} pairs of native pixel values ended by an old
// value of -1. 32- and 16-bit pixels are compared with their current value,
// so a later pair can replace an earlier replacement (32-bit: whole word,
// 16-bit: the values' low 16 bits); a 24-bit pixel's first value is compared
// with every pair and the last matching pair wins.
void ReplacePixelColors32(int32_t width, int32_t height, const int32_t* table, uint8_t* pixels,
                          int32_t rowPixels);
void ReplacePixelColors24(int32_t width, int32_t height, const int32_t* table, uint8_t* pixels,
                          int32_t rowPixels);
void ReplacePixelColors16(int32_t width, int32_t height, const int32_t* table, uint8_t* pixels,
                          int32_t rowPixels);

// Gray = trunc(0.299 R + 0.587 G + 0.114 B) into all three channels.
void GrayPixels24(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels);
void GrayPixels32(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels);
void GrayPixels16(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels);

// Every colour channel c becomes 255 - c: the 32-bit alpha byte is kept, and
// the unused bit of a 15-bit word stays clear so that keys still match.
void InvertPixels32(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels);
void InvertPixels24(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels);
void InvertPixels16(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels);
// Every byte of a plane becomes its complement (masks and alpha channels).
void InvertPlaneBytes(uint8_t* plane, int32_t rows, int32_t bytesPerRow);

struct zvTintJob {
  uint8_t* pixels;
  int32_t x, y, width, height;
  uint32_t colour;  // 0xRRGGBB; for the 16-bit member the RGB16 value
  int32_t level;
  int32_t rowPixels;
  int32_t format;
};
// Each channel d + ((t - d) * level >> 8).
void TintPixels24(const zvTintJob* job);
void TintPixels32(const zvTintJob* job);
void TintPixels16(const zvTintJob* job);

struct zvBlendJob {
  const uint8_t* source;  // first source pixel of the rectangle
  uint8_t* dest;          // first destination pixel
  const uint8_t* mask;    // first mask row, or NULL
  int32_t maskColumn;     // bit column of the first pixel in the mask row
  int32_t width, height, level;
  int32_t sourceRowPixels, destRowPixels, maskBytesPerRow;
  int32_t format;
};
// Where the mask bit is set (everywhere without a mask) each channel
// becomes s + ((255 - level) * (d - s) >> 8).
void BlendPixels24(const zvBlendJob* job);
void BlendPixels32(const zvBlendJob* job);
void BlendPixels16(const zvBlendJob* job);

struct zvGradientJob {
  uint8_t* pixels;
  int32_t x, y, width, height;  // the gradient's rectangle
  uint32_t from, to;            // 0xRRGGBB
  int32_t angle;                // degrees
  int32_t rowPixels;
  int32_t format;
  // The part of the rectangle that is drawn, inside the bitmap.
  int32_t drawX, drawY, drawWidth, drawHeight;
};
// Angle 0 runs from the top row (from) to the bottom, 90 from left to right,
// 180 bottom to top, 270 right to left; a height of 0 draws nothing. Angles
// above 90 up to 270 count their levels from the far side: their last pixel
// is `to` itself and their first is one step past `from`. Rectangles with a
// side above 2^24 draw nothing.
void FillGradientPixels24(const zvGradientJob* job);
void FillGradientPixels32(const zvGradientJob* job);
void FillGradientPixels16(const zvGradientJob* job);
// Clipped to the bitmap. A NULL destination prints
// "ERROR! DRAWGRADIENT() CALLED WITH DST=NULL!".
void DrawGradient(zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t from,
                  uint32_t to, int32_t angle);

// Tiles a bitmap of tileWidth x tileHeight over the rectangle with plain
// copies, the last column and row cut at the rectangle's edge.
void TileBitmap(zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                const zvBitmap* tile, int32_t tileWidth, int32_t tileHeight);
// The brush store answers TileBrush's look-ups: 1 and the brush's bitmap and
// size when the brush exists.
typedef int (*zvBrushLookup)(int32_t id, zvBitmap** bitmap, int32_t* width, int32_t* height);
extern zvBrushLookup TileBrushLookup;
// TileBitmap of a brush (destination NULL: the window); 1 when the brush exists.
int TileBrush(zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height, int32_t brushId);
