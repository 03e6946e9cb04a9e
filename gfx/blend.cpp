// Blending one picture into another by a level, optionally through a mask:
// each channel becomes s + ((255 - level) * (d - s) >> 8).
#include "gfx/colour_ops.h"
#include "gfx/mask_runs.h"
#include "gfx/pixel_simd.h"
#include "gfx/pixel_traits.h"

// Byte k of each pixel becomes (s * ws[k] + d * wd[k]) >> 8; weights 0 and 0
// write 0 (the 32-bit alpha byte).
template <int BYTES>
static void BlendRow(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t (&ws)[BYTES],
                     const uint32_t (&wd)[BYTES]) {
  // j counts the pixels already blended. The SSE2 loop moves it on by whole groups of four, so the
  // scalar loop below finishes the last 0 to 3 pixels. It blends every pixel for 3-byte rows or
  // when SSE2 is absent.
  int32_t j = 0;
#if defined(__SSE2__)
  if constexpr (BYTES == 4) {
    // The eight 16-bit lanes repeat the four byte weights twice, so each lane lines up with one
    // byte of two adjacent pixels.
    const __m128i a = _mm_setr_epi16((short)ws[0], (short)ws[1], (short)ws[2], (short)ws[3], (short)ws[0],
                                     (short)ws[1], (short)ws[2], (short)ws[3]);
    const __m128i b = _mm_setr_epi16((short)wd[0], (short)wd[1], (short)wd[2], (short)wd[3], (short)wd[0],
                                     (short)wd[1], (short)wd[2], (short)wd[3]);
    for (; j + 4 <= n; j += 4, s += 16, d += 16)
      _mm_storeu_si128((__m128i*)d, WeighBytes16(_mm_loadu_si128((const __m128i*)s),
                                                 _mm_loadu_si128((const __m128i*)d), a, b, a, b));
  }
#endif
  // Scalar path for each pixel left over; the alpha byte gets weights 0 and 0 here too, so it is
  // written as 0.
  for (; j < n; j++, s += BYTES, d += BYTES)
    for (int k = 0; k < BYTES; k++) d[k] = (uint8_t)((s[k] * ws[k] + d[k] * wd[k]) >> 8);
}

template <typename P>
static void BlendRow16(const uint8_t* s, uint8_t* d, int32_t n, uint32_t w) {
  int32_t j = 0;
#if defined(__SSE2__)
  // The vector path receives the weight doubled, while the scalar loop below passes w itself to
  // MoveToward.
  const __m128i w2 = _mm_set1_epi16((short)(w << 1));
  for (; j + 8 <= n; j += 8, s += 16, d += 16)
    StoreWords8<P>(d, MoveWords8<P>(LoadWords8<P>(d), LoadWords8<P>(s), w2));
#endif
  // Remaining pixels one at a time; the 565 channels are unpacked, each moved by w, and repacked
  // through P's own read and write.
  for (; j < n; j++, s += 2, d += 2) {
    uint32_t sv = P::Read565(s), dv = P::Read565(d);
    P::Write565(d, Pack565(MoveToward(Red565(sv), Red565(dv), w), MoveToward(Green565(sv), Green565(dv), w),
                           MoveToward(Blue565(sv), Blue565(dv), w)));
  }
}

// Runs a row function over every row, on whole rows or on the mask's runs.
template <int BYTES, typename Row>
static void BlendRows(const zvBlendJob* job, Row row) {
  for (int32_t i = 0; i < job->height; i++) {
    // The row offsets are computed in size_t, so the products of row, stride and pixel size do not
    // overflow 32 bits on large pictures.
    const uint8_t* s = job->source + (size_t)i * (size_t)job->sourceRowPixels * BYTES;
    uint8_t* d = job->dest + (size_t)i * (size_t)job->destRowPixels * BYTES;
    if (!job->mask) { row(s, d, job->width); continue; }
    const uint8_t* m = job->mask + (size_t)i * (size_t)job->maskBytesPerRow;
    // Only the runs that ForEachMaskRun reports are blended. start counts pixels from the
    // rectangle's left edge, so both pointers move by start * BYTES.
    ForEachMaskRun(m, job->maskColumn, job->width, [&](int32_t start, int32_t length) {
      row(s + (size_t)start * BYTES, d + (size_t)start * BYTES, length);
    });
  }
}

template <typename P, int BYTES>
static void BlendBytes(const zvBlendJob* job) {
  // w is the destination weight and 256 - w the source weight. Then (s*(256-w) + d*w) >> 8 equals
  // s + (w*(d-s) >> 8). Example: level 128 gives w = 127, and s = 0, d = 200 give 25400 >> 8 = 99.
  uint32_t w = 255 - ClampLevel(job->level);
  uint32_t ws[BYTES], wd[BYTES];
  for (int k = 0; k < BYTES; k++) { ws[k] = 256 - w; wd[k] = w; }
  // Both weights of the alpha byte are zero, so BlendRow writes that byte as 0.
  if constexpr (BYTES == 4) ws[P::A] = wd[P::A] = 0;
  BlendRows<BYTES>(job, [&](const uint8_t* s, uint8_t* d, int32_t n) { BlendRow<BYTES>(s, d, n, ws, wd); });
}

// Every byte gets the same weight, so one fixed 3-byte format serves all 24-bit pixels.
void BlendPixels24(const zvBlendJob* job) { BlendBytes<Pixel24<PIXFMT_RGB24>, 3>(job); }

void BlendPixels32(const zvBlendJob* job) {
  // Dispatch32 picks a pixel type from the format; BlendBytes uses only its alpha position.
  Dispatch32(job->format, [&](auto p) { BlendBytes<decltype(p), 4>(job); });
}

void BlendPixels16(const zvBlendJob* job) {
  // The weight is computed once, outside the format dispatch, and shared by every row.
  uint32_t w = 255 - ClampLevel(job->level);
  Dispatch16(job->format, [&](auto p) {
    BlendRows<2>(job, [&](const uint8_t* s, uint8_t* d, int32_t n) { BlendRow16<decltype(p)>(s, d, n, w); });
  });
}
