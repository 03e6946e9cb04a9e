// Swirl source positions on AVX-512, eight pixels at a time, from the
// distance table (with or without their mirrors through the centre). The doubles go through the same multiplies, subtractions and
// truncations as the plain loop (no fused multiply-add: the target does not
// enable it), so every position is the same; groups whose positions wrap
// more than once are left to the plain loop.
#include <cstdint>
#include <cstring>

#include "gfx/cpu_level.h"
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
#define ZV_AVX2 __attribute__((target("avx2")))
#define ZV_AVX512 __attribute__((target("avx2,avx512f,avx512vl") ZV_NO_CONTRACT))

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

// Vectors put together from halves.
ZV_AVX512 static inline __m256d Join2(__m128d lo, __m128d hi) {
  return _mm256_insertf128_pd(_mm256_zextpd128_pd256(lo), hi, 1);
}
ZV_AVX512 static inline __m512d Join4(__m256d lo, __m256d hi) {
  return _mm512_mask_broadcast_f64x4(_mm512_maskz_broadcast_f64x4(0x0F, lo), 0xF0, hi);
}

// The turned positions (truncated, not yet shifted or wrapped) of pixels
// j .. j + 7 of a row at height u from the centre: the turns of their eight
// distances loaded as (sine, cosine) pairs and sorted into a sine and a
// cosine vector.
ZV_AVX512 static inline void Turn8(const double* turns, int32_t last, const uint16_t* distances, __m512d u, double v0,
                                   __m256i* tx, __m256i* ty) {
  const __m512d ramp = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i evens = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), odds = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
  __m128d p[8];
  for (int q = 0; q < 8; q++) p[q] = _mm_loadu_pd(turns + 2 * (distances[q] < last ? distances[q] : last));
  __m512d a = Join4(Join2(p[0], p[1]), Join2(p[2], p[3])), b = Join4(Join2(p[4], p[5]), Join2(p[6], p[7]));
  __m512d sn = _mm512_permutex2var_pd(a, evens, b), cs = _mm512_permutex2var_pd(a, odds, b);
  __m512d v = _mm512_add_pd(_mm512_set1_pd(v0), ramp);
  *tx = _mm512_maskz_cvttpd_epi32(0xFF, _mm512_sub_pd(_mm512_mul_pd(cs, v), _mm512_mul_pd(sn, u)));
  *ty = _mm512_maskz_cvttpd_epi32(0xFF, _mm512_add_pd(_mm512_mul_pd(sn, v), _mm512_mul_pd(cs, u)));
}

// Eight at a time on AVX-512 doubles.
ZV_AVX512 static int32_t Offsets8(const zvSwirlJob* job, const double* turns, int32_t last,
                                  int32_t i, int32_t j0, int32_t n, int32_t bytes, int32_t* newOffsets,
                                  int32_t* oldOffsets) {
  const int32_t w = job->width, h = job->height;
  const uint16_t* distances = SwirlDistanceRow(job, i);
  const __m512d u = _mm512_set1_pd((double)(i - h / 2));
  const __m256i wv = _mm256_set1_epi32(w), hv = _mm256_set1_epi32(h);
  const __m256i xShift = _mm256_set1_epi32(w + w / 2), yShift = _mm256_set1_epi32(h + h / 2);
  const __m256i ns = _mm256_set1_epi32(job->newRowPixels * bytes), os = _mm256_set1_epi32(job->oldRowPixels * bytes);
  const __m256i bv = _mm256_set1_epi32(bytes);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const int32_t j = j0 + k;
    __m256i x, y;
    Turn8(turns, last, distances + j, u, (double)(j - w / 2), &x, &y);
    x = WrapLanes8(_mm256_add_epi32(x, xShift), wv);
    y = WrapLanes8(_mm256_add_epi32(y, yShift), hv);
    if (!LanesBelow8(x, wv) || !LanesBelow8(y, hv)) break;
    __m256i xb = _mm256_mullo_epi32(x, bv);
    _mm256_storeu_si256((__m256i*)(newOffsets + k), _mm256_add_epi32(_mm256_mullo_epi32(y, ns), xb));
    if (oldOffsets) _mm256_storeu_si256((__m256i*)(oldOffsets + k), _mm256_add_epi32(_mm256_mullo_epi32(y, os), xb));
  }
  return k;
}

int32_t SwirlOffsetsWide(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i, int32_t j0, int32_t n,
                         int32_t bytes, int32_t* newOffsets, int32_t* oldOffsets) {
  if (CpuLevel() < ZV_CPU_AVX512 || !job->distances) return 0;
  return Offsets8(job, turns, last, i, j0, n, bytes, newOffsets, oldOffsets);
}

// v mod m for lanes in 0 .. 3 m - 1.
ZV_AVX512 static inline __m256i WrapOnce8(__m256i v, __m256i m) {
  v = _mm256_mask_sub_epi32(v, _mm256_cmpge_epi32_mask(v, m), v, m);
  return _mm256_mask_sub_epi32(v, _mm256_cmpge_epi32_mask(v, m), v, m);
}

// A pixel and its mirror through the centre, eight at a time: the turns of
// the eight distances gathered from the pairs, the turned positions truncated
// once and used with both signs.
ZV_AVX512 static int32_t MirrorOffsets8(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i,
                                        int32_t j0, int32_t n, int32_t bytes, int32_t* direct, int32_t* mirror) {
  const int32_t w = job->width, h = job->height;
  const uint16_t* distances = SwirlDistanceRow(job, i);
  const __m512d u = _mm512_set1_pd((double)(i - h / 2));
  const __m256i wv = _mm256_set1_epi32(w), hv = _mm256_set1_epi32(h);
  const __m256i xShift = _mm256_set1_epi32(w + w / 2), yShift = _mm256_set1_epi32(h + h / 2);
  const __m256i stride = _mm256_set1_epi32(job->newRowPixels * bytes), bv = _mm256_set1_epi32(bytes);
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  // A turned position is no farther from the centre than the pixel, below
  // last + 1: when that keeps the shifted positions in 0 .. 3 m - 1 (m the
  // side), each wraps with two subtractions of m.
  const int64_t reach = (int64_t)last + 2, cw = w / 2, ch = h / 2;
  const bool bounded = reach <= w + cw && w + cw + reach < 3 * (int64_t)w && reach <= h + ch &&
                       h + ch + reach < 3 * (int64_t)h;
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const int32_t j = j0 + k;
    __m256i tx, ty;
    Turn8(turns, last, distances + j, u, (double)(j - w / 2), &tx, &ty);
    __m256i x, y, mx, my;
    if (bounded) {
      x = WrapOnce8(_mm256_add_epi32(tx, xShift), wv);
      y = WrapOnce8(_mm256_add_epi32(ty, yShift), hv);
      mx = WrapOnce8(_mm256_sub_epi32(xShift, tx), wv);
      my = WrapOnce8(_mm256_sub_epi32(yShift, ty), hv);
    } else {
      x = WrapLanes8(_mm256_add_epi32(tx, xShift), wv), y = WrapLanes8(_mm256_add_epi32(ty, yShift), hv);
      mx = WrapLanes8(_mm256_sub_epi32(xShift, tx), wv), my = WrapLanes8(_mm256_sub_epi32(yShift, ty), hv);
      if (!LanesBelow8(x, wv) || !LanesBelow8(y, hv) || !LanesBelow8(mx, wv) || !LanesBelow8(my, hv)) break;
    }
    _mm256_storeu_si256((__m256i*)(direct + k),
                        _mm256_add_epi32(_mm256_mullo_epi32(y, stride), _mm256_mullo_epi32(x, bv)));
    __m256i m = _mm256_add_epi32(_mm256_mullo_epi32(my, stride), _mm256_mullo_epi32(mx, bv));
    _mm256_storeu_si256((__m256i*)(mirror + n - 8 - k), _mm256_permutevar8x32_epi32(m, reverse));
  }
  return k;
}

int32_t SwirlMirrorOffsetsWide(const zvSwirlJob* job, const double* turns, int32_t last, int32_t i, int32_t j0,
                               int32_t n, int32_t bytes, int32_t* direct, int32_t* mirror) {
  if (CpuLevel() < ZV_CPU_AVX512 || !job->distances) return 0;
  return MirrorOffsets8(job, turns, last, i, j0, n, bytes, direct, mirror);
}
#else
int32_t SwirlMirrorOffsetsWide(const zvSwirlJob*, const double*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t*, int32_t*) {
  return 0;
}
int32_t SwirlOffsetsWide(const zvSwirlJob*, const double*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*,
                         int32_t*) {
  return 0;
}
#endif
