// Tinting: every channel moves toward the colour's channel by the level.
#include "gfx/colour_ops.h"
#include "gfx/pixel_simd.h"
#include "gfx/pixel_traits.h"

// One row of BYTES-byte pixels: byte k of each pixel becomes
// (d * (256 - w[k]) + t[k] * w[k]) >> 8. A weight of 256 with target 0 writes 0.
template <int BYTES>
static void TintRow(uint8_t* d, int32_t n, const uint32_t (&t)[BYTES], const uint32_t (&w)[BYTES]) {
  // j counts the pixels the vector loop has done, so that the plain loop finishes the rest: n % 4
  // of 4-byte pixels, or every pixel of other sizes or without SSE2.
  int32_t j = 0;
#if defined(__SSE2__)
  if constexpr (BYTES == 4) {
    // The weights repeat once per pixel, because the 16 loaded bytes are weighed as 16-bit lanes,
    // eight bytes (two pixels) at a time.
    const __m128i keep = _mm_setr_epi16((short)(256 - w[0]), (short)(256 - w[1]), (short)(256 - w[2]),
                                        (short)(256 - w[3]), (short)(256 - w[0]), (short)(256 - w[1]),
                                        (short)(256 - w[2]), (short)(256 - w[3]));
    const __m128i take = _mm_setr_epi16((short)w[0], (short)w[1], (short)w[2], (short)w[3], (short)w[0],
                                        (short)w[1], (short)w[2], (short)w[3]);
    // The target's bytes repeat four times, one copy per pixel of the 16-byte load.
    const __m128i target = _mm_setr_epi8((char)t[0], (char)t[1], (char)t[2], (char)t[3], (char)t[0], (char)t[1],
                                         (char)t[2], (char)t[3], (char)t[0], (char)t[1], (char)t[2], (char)t[3],
                                         (char)t[0], (char)t[1], (char)t[2], (char)t[3]);
    for (; j + 4 <= n; j += 4, d += 16)
      _mm_storeu_si128((__m128i*)d, WeighBytes16(_mm_loadu_si128((const __m128i*)d), target, keep, take, keep, take));
  }
#endif
  // With d = 100, t = 200 and w = 128: (100 * 128 + 200 * 128) >> 8 = 150.
  for (; j < n; j++, d += BYTES)
    for (int k = 0; k < BYTES; k++) d[k] = (uint8_t)((d[k] * (256 - w[k]) + t[k] * w[k]) >> 8);
}

template <typename P, int BYTES>
static void TintRows(const zvTintJob* job) {
  uint32_t level = ClampLevel(job->level), c = job->colour;
  uint32_t t[BYTES], w[BYTES];
  // With weight 256 the rule gives (d * 0 + 0 * 256) >> 8 = 0 whatever d was.
  for (int k = 0; k < BYTES; k++) { t[k] = 0; w[k] = 256; }  // the alpha byte becomes 0
  // The colour is read as 0xRRGGBB: red from bits 16 to 23, green from 8 to 15, blue from 0 to 7.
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
      int32_t j = 0;
#if defined(__SSE2__)
      // In the stored field order, a 15-bit word widened to 6-bit green,
      // since the colour keeps its 6-bit green even on 15-bit screens.
      const __m128i target = _mm_set1_epi16((short)(P::bgr ? Pack565(tb, tg, tr) : Pack565(tr, tg, tb)));
      const __m128i w2 = _mm_set1_epi16((short)(level << 1));
      const __m128i upper = _mm_set1_epi16(0x7FE0), lower = _mm_set1_epi16(0x1F);
      for (; j + 8 <= job->width; j += 8, q += 16) {
        __m128i v = LoadWords8<P>(q);
        // A 15-bit word is widened to the 16-bit layout: bits 5 to 14 move up one, so green gains
        // a low bit of 0 and red lands in bits 11 to 15, while blue stays; 0x7FFF becomes 0xFFDF.
        if (P::fifteen) v = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, upper), 1), _mm_and_si128(v, lower));
        v = MoveWords8<Pixel16<PIXFMT_RGB16>>(target, v, w2);
        // The reverse: bits move back down one and green's low bit is dropped.
        if (P::fifteen) v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 1), upper), _mm_and_si128(v, lower));
        StoreWords8<P>(q, v);
      }
#endif
      // The remaining pixels, or all of them without SSE2, are moved channel by channel in the
      // 16-bit layout that Read565 and Write565 give.
      for (; j < job->width; j++, q += 2) {
        uint32_t v = P::Read565(q);
        P::Write565(q, Pack565(MoveToward(Red565(v), tr, level), MoveToward(Green565(v), tg, level),
                               MoveToward(Blue565(v), tb, level)));
      }
    }
  });
}
