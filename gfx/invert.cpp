// Inverting pixels and planes.
#include "gfx/colour_ops.h"
#include "gfx/pixel_traits.h"

template <typename P, int BYTES>
static void InvertRows(uint8_t* pixels, int32_t width, int32_t height, int32_t rowPixels) {
  for (int32_t y = 0; y < height; y++) {
    uint8_t* p = pixels + (size_t)y * (size_t)rowPixels * BYTES;
    for (int32_t x = 0; x < width; x++, p += BYTES) {
      // Only the colour bytes are complemented; a 32-bit alpha byte keeps its value.
      p[P::R] = (uint8_t)~p[P::R]; p[P::G] = (uint8_t)~p[P::G]; p[P::B] = (uint8_t)~p[P::B];
    }
  }
}

void InvertPixels32(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels) {
  Dispatch32(format, [&](auto p) { InvertRows<decltype(p), 4>(pixels, width, height, rowPixels); });
}

void InvertPixels24(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels) {
  // The format is not dispatched here; all three colour bytes are complemented, so their order
  // does not change the result.
  InvertRows<Pixel24<PIXFMT_RGB24>, 3>(pixels, width, height, rowPixels);
}

// The whole word is complemented, which inverts every field; a 15-bit word
// keeps its unused top bit clear.
void InvertPixels16(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels) {
  Dispatch16(format, [&](auto p) {
    typedef decltype(p) P;
    // Masking after the complement keeps the top bit of a 15-bit word clear, which ~ alone would
    // set.
    const uint32_t used = P::fifteen ? 0x7FFF : 0xFFFF;
    for (int32_t y = 0; y < height; y++) {
      uint8_t* q = pixels + (size_t)y * (size_t)rowPixels * 2;
      for (int32_t x = 0; x < width; x++, q += 2) P::StoreWord(q, ~P::LoadWord(q) & used);
    }
  });
}

void InvertPlaneBytes(uint8_t* plane, int32_t rows, int32_t bytesPerRow) {
  // Non-positive sizes do nothing. Otherwise the plane is treated as one contiguous block, padding
  // bytes included.
  if (rows <= 0 || bytesPerRow <= 0) return;
  size_t n = (size_t)rows * (size_t)bytesPerRow;
  for (size_t i = 0; i < n; i++) plane[i] = (uint8_t)~plane[i];
}
