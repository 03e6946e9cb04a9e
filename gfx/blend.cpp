// Blending one picture into another by a level, optionally through a mask:
// each channel becomes s + ((255 - level) * (d - s) >> 8).
#include "gfx/colour_ops.h"
#include "gfx/mask_runs.h"
#include "gfx/pixel_traits.h"

// Byte k of each pixel becomes (s * ws[k] + d * wd[k]) >> 8; weights 0 and 0
// write 0 (the 32-bit alpha byte).
template <int BYTES>
static void BlendRow(const uint8_t* s, uint8_t* d, int32_t n, const uint32_t (&ws)[BYTES],
                     const uint32_t (&wd)[BYTES]) {
  for (int32_t j = 0; j < n; j++, s += BYTES, d += BYTES)
    for (int k = 0; k < BYTES; k++) d[k] = (uint8_t)((s[k] * ws[k] + d[k] * wd[k]) >> 8);
}

template <typename P>
static void BlendRow16(const uint8_t* s, uint8_t* d, int32_t n, uint32_t w) {
  for (int32_t j = 0; j < n; j++, s += 2, d += 2) {
    uint32_t sv = P::Read565(s), dv = P::Read565(d);
    P::Write565(d, Pack565(MoveToward(Red565(sv), Red565(dv), w), MoveToward(Green565(sv), Green565(dv), w),
                           MoveToward(Blue565(sv), Blue565(dv), w)));
  }
}

// Runs a row function over every row, on whole rows or on the mask's runs.
template <int BYTES, typename Row>
static void BlendRows(const zvBlendJob* job, Row row) {
  for (int32_t i = 0; i < job->height; i++) {
    const uint8_t* s = job->source + (size_t)i * (size_t)job->sourceRowPixels * BYTES;
    uint8_t* d = job->dest + (size_t)i * (size_t)job->destRowPixels * BYTES;
    if (!job->mask) { row(s, d, job->width); continue; }
    const uint8_t* m = job->mask + (size_t)i * (size_t)job->maskBytesPerRow;
    ForEachMaskRun(m, job->maskColumn, job->width, [&](int32_t start, int32_t length) {
      row(s + (size_t)start * BYTES, d + (size_t)start * BYTES, length);
    });
  }
}

template <typename P, int BYTES>
static void BlendBytes(const zvBlendJob* job) {
  uint32_t w = 255 - ClampLevel(job->level);
  uint32_t ws[BYTES], wd[BYTES];
  for (int k = 0; k < BYTES; k++) { ws[k] = 256 - w; wd[k] = w; }
  if constexpr (BYTES == 4) ws[P::A] = wd[P::A] = 0;
  BlendRows<BYTES>(job, [&](const uint8_t* s, uint8_t* d, int32_t n) { BlendRow<BYTES>(s, d, n, ws, wd); });
}

void BlendPixels24(const zvBlendJob* job) { BlendBytes<Pixel24<PIXFMT_RGB24>, 3>(job); }

void BlendPixels32(const zvBlendJob* job) {
  Dispatch32(job->format, [&](auto p) { BlendBytes<decltype(p), 4>(job); });
}

void BlendPixels16(const zvBlendJob* job) {
  uint32_t w = 255 - ClampLevel(job->level);
  Dispatch16(job->format, [&](auto p) {
    BlendRows<2>(job, [&](const uint8_t* s, uint8_t* d, int32_t n) { BlendRow16<decltype(p)>(s, d, n, w); });
  });
}
