// ARGB pixel arrays, the exchange format between picture loaders and bitmaps:
// width x height 32-bit words 0xAARRGGBB stored big-endian (bytes A, R, G, B),
// rows without padding. Pictures without alpha carry an alpha byte of 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"

inline uint32_t ARGBWord(const uint8_t* pixels, size_t index) {
  const uint8_t* p = pixels + 4 * index;
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline void SetARGBWord(uint8_t* pixels, size_t index, uint32_t v) {
  uint8_t* p = pixels + 4 * index;
  p[0] = (uint8_t)(v >> 24); p[1] = (uint8_t)(v >> 16); p[2] = (uint8_t)(v >> 8); p[3] = (uint8_t)v;
}

// width x height x 4 bytes, uncleared; NULL when the size is not allowed.
uint8_t* AllocARGB(int32_t width, int32_t height);
void FreeARGB(uint8_t* pixels);
// ARGB pixels held by a scope, freed on every way out of it unless release()
// hands them on first.
struct zvFreeARGB {
  void operator()(uint8_t* pixels) const { FreeARGB(pixels); }
};
using zvOwnedARGB = std::unique_ptr<uint8_t, zvFreeARGB>;

// A new screen bitmap holding the pixels; with a key other than -1 and a mask
// argument, also a 1-bit mask that is clear where the whole 32-bit word equals
// the key. 0, or 1000 with nothing left allocated.
int ARGBToBitmap(const uint8_t* pixels, int32_t key, int32_t width, int32_t height,
                 zvBitmap** bitmap, zvPlane** mask);

// A planar bitmap or 8-bit pen plane through a palette of 256 0xRRGGBB
// entries and a HAM code (0, 6, 8) to a new ARGB array (alpha 0); a pixel
// bitmap is read as ReadBitmapARGB reads it. NULL when memory is short.
uint8_t* BitmapToARGB(const zvBitmap* bitmap, const uint32_t* palette, int32_t width,
                      int32_t height, int32_t ham);

// The area (0, 0, width, height) of a bitmap as a new ARGB array with alpha 0;
// pixels outside the bitmap read 0; planes are read through the screen's pens.
uint8_t* ReadBitmapARGB(const zvBitmap* bitmap, int32_t width, int32_t height);

// Writes width x height ARGB words from (sx, sy) of an array with the given
// bytes per row to (x, y) of a pixel bitmap, clipped to the bitmap; 32-bit
// formats take the alpha byte. Nothing for NULL or negative sx, sy.
void WriteARGBToBitmap(const uint8_t* pixels, int32_t sx, int32_t sy, int32_t sourceBytesPerRow,
                       zvBitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height);
