// Swirl source positions on vectors, from the distance table (with or
// without their mirrors through the centre): on AVX2 and up eight pixels at
// a time as two groups of four doubles (measured faster than eight-double
// vectors on AVX-512 processors), on SSE2 (pixels with their mirrors only)
// two at a time. The doubles go through the same multiplies, subtractions
// and truncations as the plain loop (never fused), so every position is the
// same; groups whose positions wrap more than once are left to the plain
// loop.
#include <cstdint>
#include <cstring>

#include "gfx/cpu_level.h"
#include "gfx/pixel_traits.h"
#include "gfx/transition_pixels.h"
#include "gfx/wide_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// Products are rounded one by one, as in the plain loop: never fused.
#if defined(__clang__)
#pragma clang fp contract(off)
#define ZV_NO_CONTRACT
#else
#define ZV_NO_CONTRACT , optimize("fp-contract=off")
#endif
#define ZV_SSE2 __attribute__((target("sse2") ZV_NO_CONTRACT))
#define ZV_AVX2 __attribute__((target("avx2") ZV_NO_CONTRACT))

// v mod m for lanes in [-m, 3m), and whether every lane then lies in 0 .. m - 1.
ZV_AVX2 static inline __m256i WrapLanes8(__m256i v, __m256i m) {
  v = _mm256_sub_epi32(v, _mm256_andnot_si256(_mm256_cmpgt_epi32(m, v), m));
  v = _mm256_sub_epi32(v, _mm256_andnot_si256(_mm256_cmpgt_epi32(m, v), m));
  return _mm256_add_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), v), m));
}

ZV_AVX2 static inline bool LanesBelow8(__m256i v, __m256i m) {
  __m256i bad = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), v),
                                _mm256_xor_si256(_mm256_cmpgt_epi32(m, v), _mm256_set1_epi32(-1)));
  return _mm256_movemask_epi8(bad) == 0;
}

// v mod m for lanes in 0 .. 3 m - 1 (mLast = m - 1).
ZV_AVX2 static inline __m256i WrapOnce8(__m256i v, __m256i m, __m256i mLast) {
  v = _mm256_sub_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(v, mLast), m));
  return _mm256_sub_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(v, mLast), m));
}

// What turns the truncated positions of one row into byte offsets.
struct SwirlPlacing {
  __m256i w, h, wLast, hLast, xShift, yShift, newStride, oldStride, bytes;
  bool bounded;  // WrapsOnce
};

// A turned position is no farther from the centre than the pixel, below
// last + 1: whether that keeps the positions shifted by a side and a half in
// 0 .. 3 sides - 1, where each wraps with two subtractions of the side.
static bool WrapsOnce(const zvSwirlJob* job, int32_t last) {
  const int64_t w = job->width, h = job->height, reach = (int64_t)last + 2, cw = w / 2, ch = h / 2;
  return reach <= w + cw && w + cw + reach < 3 * w && reach <= h + ch && h + ch + reach < 3 * h;
}

ZV_AVX2 static inline SwirlPlacing PlacingOf(const zvSwirlJob* job, int32_t last, int32_t bytes) {
  const int32_t w = job->width, h = job->height;
  return {_mm256_set1_epi32(w),
          _mm256_set1_epi32(h),
          _mm256_set1_epi32(w - 1),
          _mm256_set1_epi32(h - 1),
          _mm256_set1_epi32(w + w / 2),
          _mm256_set1_epi32(h + h / 2),
          _mm256_set1_epi32(job->newRowPixels * bytes),
          _mm256_set1_epi32(job->oldRowPixels * bytes),
          _mm256_set1_epi32(bytes),
          WrapsOnce(job, last)};
}

// The byte offsets of the shifted positions (x, y) once wrapped, or false
// when a lane wraps more than once.
ZV_AVX2 static inline bool Place8(const SwirlPlacing& p, __m256i x, __m256i y, __m256i stride, __m256i* at) {
  if (p.bounded) {
    x = WrapOnce8(x, p.w, p.wLast);
    y = WrapOnce8(y, p.h, p.hLast);
  } else {
    x = WrapLanes8(x, p.w);
    y = WrapLanes8(y, p.h);
    if (!LanesBelow8(x, p.w) || !LanesBelow8(y, p.h)) return false;
  }
  *at = _mm256_add_epi32(_mm256_mullo_epi32(y, stride), _mm256_mullo_epi32(x, p.bytes));
  return true;
}

// Pixel k .. k + 7 placed in both pictures from their turned positions
// (tx, ty); false, with nothing stored, when a lane wraps more than once.
ZV_AVX2 static inline bool PlaceDirect8(const SwirlPlacing& p, __m256i tx, __m256i ty, int32_t* newOffsets,
                                        int32_t* oldOffsets) {
  __m256i x = _mm256_add_epi32(tx, p.xShift), y = _mm256_add_epi32(ty, p.yShift), a, b;
  if (!Place8(p, x, y, p.newStride, &a) || (oldOffsets && !Place8(p, x, y, p.oldStride, &b))) return false;
  _mm256_storeu_si256((__m256i*)newOffsets, a);
  if (oldOffsets) _mm256_storeu_si256((__m256i*)oldOffsets, b);
  return true;
}

// The same with the mirrors through the centre (both signs changed), for
// pictures with rows of one length: the mirrors' offsets stored right to
// left at mirror.
ZV_AVX2 static inline bool PlaceMirrored8(const SwirlPlacing& p, __m256i tx, __m256i ty, int32_t* direct,
                                          int32_t* mirror) {
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  __m256i d, m;
  if (!Place8(p, _mm256_add_epi32(tx, p.xShift), _mm256_add_epi32(ty, p.yShift), p.newStride, &d) ||
      !Place8(p, _mm256_sub_epi32(p.xShift, tx), _mm256_sub_epi32(p.yShift, ty), p.newStride, &m))
    return false;
  _mm256_storeu_si256((__m256i*)direct, d);
  _mm256_storeu_si256((__m256i*)mirror, _mm256_permutevar8x32_epi32(m, reverse));
  return true;
}

// ---- AVX2: two groups of four doubles ---------------------------------------

// The turned positions (truncated, not yet shifted or wrapped) of pixels
// j .. j + 7 of a row at height u from the centre: the turns of their eight
// distances loaded as (sine, cosine) pairs and sorted into sine and cosine
// vectors of four. The pairs of pixels 0 .. 3 sort into lanes 0, 2, 1, 3
// (and 4 .. 7 into 4, 6, 5, 7), so the pixels' columns are taken in that
// order and the truncated positions put back in order at the end.
ZV_AVX2 static inline void Turn8x4(const double* turns, int32_t last, const uint16_t* distances, __m256d u,
                                    double v0, __m256i* tx, __m256i* ty) {
  const __m256d ramp = _mm256_setr_pd(0, 2, 1, 3), four = _mm256_set1_pd(4);
  const __m256i order = _mm256_setr_epi32(0, 2, 1, 3, 4, 6, 5, 7);
  __m128d p[8];
  for (int q = 0; q < 8; q++) p[q] = _mm_loadu_pd(turns + 2 * (distances[q] < last ? distances[q] : last));
  __m128i x[2], y[2];
  __m256d v = _mm256_add_pd(_mm256_set1_pd(v0), ramp);
  for (int half = 0; half < 2; half++) {
    const __m256d a = _mm256_set_m128d(p[4 * half + 1], p[4 * half]), b = _mm256_set_m128d(p[4 * half + 3], p[4 * half + 2]);
    const __m256d sn = _mm256_unpacklo_pd(a, b), cs = _mm256_unpackhi_pd(a, b);
    x[half] = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(cs, v), _mm256_mul_pd(sn, u)));
    y[half] = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(sn, v), _mm256_mul_pd(cs, u)));
    v = _mm256_add_pd(v, four);
  }
  *tx = _mm256_permutevar8x32_epi32(_mm256_set_m128i(x[1], x[0]), order);
  *ty = _mm256_permutevar8x32_epi32(_mm256_set_m128i(y[1], y[0]), order);
}

// Pixels j0 .. j0 + n - 1 of row i, eight at a time: placed in both
// pictures, or (mirrored) with their mirrors through the centre.
ZV_AVX2 static int32_t Offsets8x4(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i, int32_t j0,
                                  int32_t n, int32_t bytes, bool mirrored, int32_t* first, int32_t* second) {
  const SwirlPlacing p = PlacingOf(job, last, bytes);
  const uint16_t* distances = SwirlDistanceRow(job, i);
  const __m256d u = _mm256_set1_pd((double)(i - job->height / 2));
  int32_t k = 0;
  for (__m256i tx, ty; k + 8 <= n; k += 8) {
    Turn8x4(turns, last, distances + j0 + k, u, (double)(j0 + k - job->width / 2), &tx, &ty);
    if (!(mirrored ? PlaceMirrored8(p, tx, ty, first + k, second + n - 8 - k)
                   : PlaceDirect8(p, tx, ty, first + k, second ? second + k : nullptr)))
      break;
  }
  return k;
}

// ---- SSE2: pairs of doubles ---------------------------------------------------

// a * b on four 32-bit lanes whose products fit 32 bits.
ZV_SSE2 static inline __m128i Multiply4(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// v mod m for lanes in 0 .. 3 m - 1 (mLast = m - 1).
ZV_SSE2 static inline __m128i WrapOnce4(__m128i v, __m128i m, __m128i mLast) {
  v = _mm_sub_epi32(v, _mm_and_si128(_mm_cmpgt_epi32(v, mLast), m));
  return _mm_sub_epi32(v, _mm_and_si128(_mm_cmpgt_epi32(v, mLast), m));
}

// Pixels and their mirrors two at a time, where every position wraps once
// at most: lanes 0 and 1 of the positions are the pixels', 2 and 3 their
// mirrors' (the same turned positions with both signs changed).
ZV_SSE2 static int32_t MirrorOffsets2(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i, int32_t j0,
                              int32_t n, int32_t bytes, int32_t* direct, int32_t* mirror) {
  const int32_t w = job->width, h = job->height;
  if (!WrapsOnce(job, last)) return 0;
  const uint16_t* distances = SwirlDistanceRow(job, i) + j0;
  const __m128d u = _mm_set1_pd((double)(i - h / 2)), two = _mm_set1_pd(2);
  const __m128i wv = _mm_set1_epi32(w), hv = _mm_set1_epi32(h), wLast = _mm_set1_epi32(w - 1);
  const __m128i hLast = _mm_set1_epi32(h - 1), xShift = _mm_set1_epi32(w + w / 2), yShift = _mm_set1_epi32(h + h / 2);
  const __m128i stride = _mm_set1_epi32(job->newRowPixels * bytes), bv = _mm_set1_epi32(bytes);
  __m128d v = _mm_setr_pd((double)(j0 - w / 2), (double)(j0 - w / 2 + 1));
  int32_t k = 0;
  for (; k + 2 <= n; k += 2, v = _mm_add_pd(v, two)) {
    const __m128d p0 = _mm_loadu_pd(turns + 2 * (distances[k] < last ? distances[k] : last));
    const __m128d p1 = _mm_loadu_pd(turns + 2 * (distances[k + 1] < last ? distances[k + 1] : last));
    const __m128d sn = _mm_unpacklo_pd(p0, p1), cs = _mm_unpackhi_pd(p0, p1);
    const __m128i tx = _mm_cvttpd_epi32(_mm_sub_pd(_mm_mul_pd(cs, v), _mm_mul_pd(sn, u)));
    const __m128i ty = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(sn, v), _mm_mul_pd(cs, u)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i x = WrapOnce4(_mm_add_epi32(xShift, _mm_unpacklo_epi64(tx, _mm_sub_epi32(zero, tx))), wv, wLast);
    const __m128i y = WrapOnce4(_mm_add_epi32(yShift, _mm_unpacklo_epi64(ty, _mm_sub_epi32(zero, ty))), hv, hLast);
    const __m128i at = _mm_add_epi32(Multiply4(y, stride), Multiply4(x, bv));
    _mm_storel_epi64((__m128i*)(direct + k), at);
    _mm_storel_epi64((__m128i*)(mirror + n - 2 - k), _mm_shuffle_epi32(at, 0x0B));  // lanes 3, 2
  }
  return k;
}

// Four 4-byte pixels gathered at a time from both pictures at one offset
// each, moved from the old toward the new by level / 256 per byte, the alpha
// byte written 0: the rule of the blend members.
ZV_SSE2 static int32_t GatherBlend4(const uint8_t* nw, const uint8_t* old, const int32_t* offsets, int32_t n,
                                    int32_t level, int32_t alphaByte, uint8_t* out) {
  const __m128i wa = _mm_set1_epi16((short)(256 - level)), wb = _mm_set1_epi16((short)level);
  const __m128i keep = _mm_set1_epi32((int)~(0xFFu << (8 * alphaByte))), zero = _mm_setzero_si128();
  auto load = [](const uint8_t* p, const int32_t* at) {
    int32_t v[4];
    for (int q = 0; q < 4; q++) memcpy(&v[q], p + at[q], 4);
    return _mm_setr_epi32(v[0], v[1], v[2], v[3]);
  };
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128i a = load(old, offsets + j), b = load(nw, offsets + j);
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
    const __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    _mm_storeu_si128((__m128i*)(out + (size_t)j * 4), _mm_and_si128(r, keep));
  }
  return j;
}

int32_t SwirlGatherBlendPlain(int32_t bytes, int32_t format, const uint8_t* nw, const uint8_t* old,
                              const int32_t* offsets, int32_t n, int32_t level, uint8_t* out) {
  if (bytes != 4 || level < 0 || level > 255) return 0;
  int32_t alphaByte = 0;
  Dispatch32(format, [&](auto p) { alphaByte = decltype(p)::A; });
  return GatherBlend4(nw, old, offsets, n, level, alphaByte, out);
}

int32_t SwirlOffsetsWide(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i, int32_t j0, int32_t n,
                         int32_t bytes, int32_t* newOffsets, int32_t* oldOffsets) {
  if (!job->distances) return 0;
  switch (CpuLevel()) {
    case ZV_CPU_BASE: return 0;
    default: return Offsets8x4(job, turns, last, i, j0, n, bytes, false, newOffsets, oldOffsets);
  }
}

int32_t SwirlMirrorOffsetsWide(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i, int32_t j0,
                               int32_t n, int32_t bytes, int32_t* direct, int32_t* mirror) {
  if (!job->distances) return 0;
  switch (CpuLevel()) {
    case ZV_CPU_BASE: return MirrorOffsets2(job, turns, last, i, j0, n, bytes, direct, mirror);
    default: return Offsets8x4(job, turns, last, i, j0, n, bytes, true, direct, mirror);
  }
}
#else
int32_t SwirlGatherBlendPlain(int32_t, int32_t, const uint8_t*, const uint8_t*, const int32_t*, int32_t, int32_t,
                              uint8_t*) {
  return 0;
}
int32_t SwirlMirrorOffsetsWide(const zvSwirlJob*, const double*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t*, int32_t*) {
  return 0;
}
int32_t SwirlOffsetsWide(const zvSwirlJob*, const double*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*,
                         int32_t*) {
  return 0;
}
#endif
