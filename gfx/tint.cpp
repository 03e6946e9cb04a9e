// Tinting: every channel moves toward the colour's channel by the level.
#include "gfx/colour_ops.h"
#include "gfx/pixel_traits.h"

// One row of BYTES-byte pixels: byte k of each pixel becomes
// (d * (256 - w[k]) + t[k] * w[k]) >> 8. A weight of 256 with target 0 writes 0.
template <int BYTES>
static void TintRow(uint8_t* d, int32_t n, const uint32_t (&t)[BYTES], const uint32_t (&w)[BYTES]) {
  for (int32_t j = 0; j < n; j++, d += BYTES)
    for (int k = 0; k < BYTES; k++) d[k] = (uint8_t)((d[k] * (256 - w[k]) + t[k] * w[k]) >> 8);
}

template <typename P, int BYTES>
static void TintRows(const zvTintJob* job) {
  uint32_t level = ClampLevel(job->level), c = job->colour;
  uint32_t t[BYTES], w[BYTES];
  for (int k = 0; k < BYTES; k++) { t[k] = 0; w[k] = 256; }  // the alpha byte becomes 0
  t[P::R] = c >> 16 & 0xFF; t[P::G] = c >> 8 & 0xFF; t[P::B] = c & 0xFF;
  w[P::R] = w[P::G] = w[P::B] = level;
  for (int32_t i = 0; i < job->height; i++)
    TintRow<BYTES>(job->pixels + ((size_t)(job->y + i) * (size_t)job->rowPixels + (size_t)job->x) * BYTES,
                   job->width, t, w);
}

void TintPixels24(const zvTintJob* job) {
  Dispatch24(job->format, [&](auto p) { TintRows<decltype(p), 3>(job); });
}

void TintPixels32(const zvTintJob* job) {
  Dispatch32(job->format, [&](auto p) { TintRows<decltype(p), 4>(job); });
}

void TintPixels16(const zvTintJob* job) {
  uint32_t level = ClampLevel(job->level), c = job->colour;
  uint32_t tr = Red565(c), tg = Green565(c), tb = Blue565(c);
  Dispatch16(job->format, [&](auto p) {
    typedef decltype(p) P;
    for (int32_t i = 0; i < job->height; i++) {
      uint8_t* q = job->pixels + ((size_t)(job->y + i) * (size_t)job->rowPixels + (size_t)job->x) * 2;
      for (int32_t j = 0; j < job->width; j++, q += 2) {
        uint32_t v = P::Read565(q);
        P::Write565(q, Pack565(MoveToward(Red565(v), tr, level), MoveToward(Green565(v), tg, level),
                               MoveToward(Blue565(v), tb, level)));
      }
    }
  });
}
