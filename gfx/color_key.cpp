// Masks from colour keys, for 4-, 3- and 2-byte pixels.
#include "gfx/pixel_convert.h"

#include <cstddef>

#include "gfx/bytes.h"

// One mask row: bit set where the pixel differs from the key.
template <int BYTES, uint32_t (*LOAD)(const uint8_t*)>
static void KeyRow(const uint8_t* pixels, uint8_t* mask, int32_t width, uint32_t key) {
  // Each full group of 8 pixels fills one mask byte, with the first pixel in the top bit.
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    uint32_t bits = 0;
    for (int32_t k = 0; k < 8; k++)
      bits |= (uint32_t)(LOAD(pixels + (size_t)(x + k) * BYTES) != key) << (7 - k);
    mask[x >> 3] = (uint8_t)bits;
  }
  // The last 1 to 7 pixels fill the top bits of one more byte; its lower bits are written as 0.
  if (x < width) {
    uint32_t bits = 0;
    for (int32_t k = 0; x + k < width; k++)
      bits |= (uint32_t)(LOAD(pixels + (size_t)(x + k) * BYTES) != key) << (7 - k);
    mask[x >> 3] = (uint8_t)bits;
  }
}

template <int BYTES, uint32_t (*LOAD)(const uint8_t*)>
static void KeyMask(const uint8_t* pixels, uint8_t* mask, int32_t width, int32_t height,
                    int32_t maskBytesPerRow, uint32_t key, int32_t rowPixels) {
  // rowPixels is the pixel stride of the picture, and maskBytesPerRow is the byte stride of the
  // mask.
  for (int32_t y = 0; y < height; y++)
    KeyRow<BYTES, LOAD>(pixels + (size_t)y * (size_t)rowPixels * BYTES,
                        mask + (size_t)y * (size_t)maskBytesPerRow, width, key);
}

void ColorKeyToMask32(const uint8_t* pixels, uint8_t* mask, int32_t width, int32_t height,
                      int32_t maskBytesPerRow, uint32_t key, int32_t rowPixels) {
  // Pixels are read as big-endian numbers, so the key must be in the same form.
  KeyMask<4, LoadBE32>(pixels, mask, width, height, maskBytesPerRow, key, rowPixels);
}

void ColorKeyToMask24(const uint8_t* pixels, uint8_t* mask, int32_t width, int32_t height,
                      int32_t maskBytesPerRow, uint32_t key, int32_t rowPixels) {
  KeyMask<3, LoadBE24>(pixels, mask, width, height, maskBytesPerRow, key, rowPixels);
}

void ColorKeyToMask16(const uint8_t* pixels, uint8_t* mask, int32_t width, int32_t height,
                      int32_t maskBytesPerRow, uint32_t key, int32_t rowPixels) {
  // The key is cut to 16 bits because LoadBE16 yields only 16; higher key bits would make every
  // pixel differ.
  KeyMask<2, LoadBE16>(pixels, mask, width, height, maskBytesPerRow, key & 0xFFFF, rowPixels);
}
