// Gray conversion: trunc(0.299 R + 0.587 G + 0.114 B) in double precision.
#include "gfx/colour_ops.h"
#include "gfx/pixel_traits.h"

static inline uint32_t Gray(uint32_t r, uint32_t g, uint32_t b) {
  // The weights sum to 1, so 8-bit input stays in 0..255 and the result is truncated, not rounded.
  // For example, pure red 255 gives 76.245, so 76.
  return (uint32_t)(0.299 * r + 0.587 * g + 0.114 * b);
}

template <typename P, int BYTES>
static void GrayRows(uint8_t* pixels, int32_t width, int32_t height, int32_t rowPixels) {
  for (int32_t y = 0; y < height; y++) {
    uint8_t* p = pixels + (size_t)y * (size_t)rowPixels * BYTES;
    for (int32_t x = 0; x < width; x++, p += BYTES) {
      uint8_t v = (uint8_t)Gray(p[P::R], p[P::G], p[P::B]);
      p[P::R] = v; p[P::G] = v; p[P::B] = v;
      // In 32-bit pixels the alpha byte is cleared along with the grey write.
      if constexpr (BYTES == 4) p[P::A] = 0;
    }
  }
}

void GrayPixels24(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels) {
  Dispatch24(format, [&](auto p) { GrayRows<decltype(p), 3>(pixels, width, height, rowPixels); });
}

void GrayPixels32(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels) {
  Dispatch32(format, [&](auto p) { GrayRows<decltype(p), 4>(pixels, width, height, rowPixels); });
}

void GrayPixels16(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t rowPixels) {
  Dispatch16(format, [&](auto p) {
    typedef decltype(p) P;
    for (int32_t y = 0; y < height; y++) {
      uint8_t* q = pixels + (size_t)y * (size_t)rowPixels * 2;
      for (int32_t x = 0; x < width; x++, q += 2) {
        uint32_t v = P::Read565(q);
        // Fields are widened to 8 bits (5-bit fields shifted left by 3, 6-bit green by 2) and the
        // grey is narrowed back. For example, red 31 gives 248, then grey 74, then red 9 and green
        // 18.
        uint32_t g = Gray(Red565(v) << 3, Green565(v) << 2, Blue565(v) << 3);
        P::Write565(q, Pack565(g >> 3, g >> 2, g >> 3));
      }
    }
  });
}
