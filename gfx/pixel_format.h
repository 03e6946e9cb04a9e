// Pixel formats and the conversions between script colours and native pixels.
#pragma once

#include <cstdint>

// The player's pixel-format numbers. "PC" layouts are the 16-bit word with
// its two bytes exchanged. Every 16- and 32-bit word is stored big-endian.
enum PixelFormat : int32_t {
  PIXFMT_RGB15 = 0,
  PIXFMT_BGR15 = 1,
  PIXFMT_RGB15PC = 2,
  PIXFMT_BGR15PC = 3,
  PIXFMT_RGB16 = 4,
  PIXFMT_BGR16 = 5,
  PIXFMT_RGB16PC = 6,
  PIXFMT_BGR16PC = 7,
  PIXFMT_RGB24 = 8,
  PIXFMT_BGR24 = 9,
  PIXFMT_ARGB32 = 10,
  PIXFMT_BGRA32 = 11,
  PIXFMT_RGBA32 = 12,
  PIXFMT_COUNT = 13
};

// Bytes per pixel of a format: 2, 3 or 4; 0 for an unknown format.
int32_t PixelFormatBytes(int32_t format);
// Screen depth of a format: 15, 16, 24 or 32; 0 for an unknown format.
int32_t PixelFormatDepth(int32_t format);

// Script colour 0xRRGGBB to the native pixel value (bits 24-31 of the colour
// never reach the pixel; 32-bit pixels get alpha 0; unknown formats give 0).
uint32_t ColorToPixel(uint32_t colour, int32_t format);

// One pixel to 8-bit channels (5- and 6-bit fields shifted up, low bits 0),
// and back (top 5/6/5 bits kept, 32-bit pixels written with alpha 0).
// Formats above 12 read zeros and write nothing.
void ReadPixelAny(const uint8_t* pixel, int32_t format, uint8_t rgb[3]);
void WritePixelAny(uint8_t* pixel, int32_t format, const uint8_t rgb[3]);

// A native pixel value back to 0xRRGGBB (the inverse of ColorToPixel).
uint32_t PixelToColor(uint32_t pixel, int32_t format);

// The colour a screen of the given depth really shows: depth 15 keeps the top
// 5 bits of each channel, depth 16 the top 5/6/5 bits, other depths all.
uint32_t RealColor(uint32_t colour, int32_t depth);
