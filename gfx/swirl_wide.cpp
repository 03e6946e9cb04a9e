// Swirl source positions on AVX2, four pixels at a time, from the distance
// table. The doubles go through the same multiplies, subtractions and
// truncations as the plain loop (no fused multiply-add: the target does not
// enable it), so every position is the same; groups whose positions wrap
// more than once are left to the plain loop.
#include <cstdint>
#include <cstring>

#include "gfx/cpu_level.h"
#include "gfx/gather_row.h"
#include "gfx/transition_pixels.h"
#include "gfx/wide_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define ZV_AVX2 __attribute__((target("avx2")))

// v mod m for lanes in [-m, 3m); the caller checks the result.
ZV_AVX2 static inline __m128i WrapLanes(__m128i v, __m128i m) {
  v = _mm_sub_epi32(v, _mm_andnot_si128(_mm_cmpgt_epi32(m, v), m));
  v = _mm_sub_epi32(v, _mm_andnot_si128(_mm_cmpgt_epi32(m, v), m));
  return _mm_add_epi32(v, _mm_and_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), v), m));
}

// True when every lane lies in 0 .. m - 1.
ZV_AVX2 static inline bool LanesBelow(__m128i v, __m128i m) {
  __m128i bad = _mm_or_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), v), _mm_xor_si128(_mm_cmpgt_epi32(m, v), _mm_set1_epi32(-1)));
  return _mm_movemask_epi8(bad) == 0;
}

ZV_AVX2 static int32_t Offsets4(const zvSwirlJob* job, const double* sine, const double* cosine, int32_t last,
                                int32_t i, int32_t j0, int32_t n, int32_t bytes, zvGatherOffsets* from) {
  const int32_t w = job->width, h = job->height;
  const uint16_t* distances = job->distances + (size_t)i * (size_t)w;
  const __m256d u = _mm256_set1_pd((double)(i - h / 2));
  const __m256d ramp = _mm256_setr_pd(0, 1, 2, 3), all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m128i top = _mm_set1_epi32(last), wv = _mm_set1_epi32(w), hv = _mm_set1_epi32(h);
  const __m128i xShift = _mm_set1_epi32(w + w / 2), yShift = _mm_set1_epi32(h + h / 2);
  const __m256i ns = _mm256_set1_epi64x((int64_t)job->newRowPixels * bytes);
  const __m256i os = _mm256_set1_epi64x((int64_t)job->oldRowPixels * bytes), bv = _mm256_set1_epi64x(bytes);
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const int32_t j = j0 + k;
    uint64_t d4;
    memcpy(&d4, distances + j, 8);
    __m128i d = _mm_min_epi32(_mm_cvtepu16_epi32(_mm_cvtsi64_si128((long long)d4)), top);
    __m256d sn = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), sine, d, all, 8);
    __m256d cs = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), cosine, d, all, 8);
    __m256d v = _mm256_add_pd(_mm256_set1_pd((double)(j - w / 2)), ramp);
    // |position| stays below 65536 for pictures of at most 32767 a side.
    __m128i x = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(cs, v), _mm256_mul_pd(sn, u)));
    __m128i y = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(sn, v), _mm256_mul_pd(cs, u)));
    x = WrapLanes(_mm_add_epi32(x, xShift), wv);
    y = WrapLanes(_mm_add_epi32(y, yShift), hv);
    if (!LanesBelow(x, wv) || !LanesBelow(y, hv)) break;
    __m256i x64 = _mm256_mul_epi32(_mm256_cvtepi32_epi64(x), bv), y64 = _mm256_cvtepi32_epi64(y);
    __m256i first = _mm256_add_epi64(_mm256_mul_epi32(y64, ns), x64);
    __m256i second = _mm256_add_epi64(_mm256_mul_epi32(y64, os), x64);
    __m256i a = _mm256_unpacklo_epi64(first, second), b = _mm256_unpackhi_epi64(first, second);
    _mm256_storeu_si256((__m256i*)(from + k), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256((__m256i*)(from + k + 2), _mm256_permute2x128_si256(a, b, 0x31));
  }
  return k;
}

int32_t SwirlOffsetsWide(const zvSwirlJob* job, const double* sine, const double* cosine, int32_t last, int32_t i,
                         int32_t j0, int32_t n, int32_t bytes, zvGatherOffsets* from) {
  if (CpuLevel() < ZV_CPU_AVX2 || !job->distances) return 0;
  // Row lengths are multiplied as 32-bit lanes.
  if ((int64_t)job->newRowPixels * bytes > INT32_MAX || (int64_t)job->oldRowPixels * bytes > INT32_MAX) return 0;
  return Offsets4(job, sine, cosine, last, i, j0, n, bytes, from);
}
#else
int32_t SwirlOffsetsWide(const zvSwirlJob*, const double*, const double*, int32_t, int32_t, int32_t, int32_t, int32_t,
                         zvGatherOffsets*) {
  return 0;
}
#endif
