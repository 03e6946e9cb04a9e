/*
 * Converts 0xRRGGBB to and from the red, green, blue byte triple that the format-generic pixel
 * writer and reader take.
 */
#include "tests/libs/support/rgb_pixels.h"

#include "gfx/pixel_format.h"

void SetPixel(zvBitmap* bm, int32_t x, int32_t y, uint32_t colour) {
  // 0x12AB34 becomes {0x12, 0xAB, 0x34}; the uint8_t casts drop the higher bits.
  uint8_t rgb[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  WritePixelAny(BitmapPixel(bm, x, y), bm->Format, rgb);
}

uint32_t PixelOf(const zvBitmap* bm, int32_t x, int32_t y) {
  uint8_t rgb[3];
  ReadPixelAny(BitmapPixel(bm, x, y), bm->Format, rgb);
  return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}
