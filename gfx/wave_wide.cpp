// The source rows of the radial ripple on AVX2, eight distances at a time:
// the offset of each distance gathered from the frame's offset row.
#include <cstdint>

#include "gfx/cpu_level.h"
#include "gfx/wide_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define ZV_AVX2 __attribute__((target("avx2")))

ZV_AVX2 static int32_t RadialRows8(const int32_t* distances, const int32_t* offsets, int32_t i, int32_t h,
                                   int32_t stride, int32_t n, int32_t* rows) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(h - 1);
  const __m256i lo = _mm256_set1_epi32(-h), hi = _mm256_set1_epi32(h);
  const __m256i iv = _mm256_set1_epi32(i), sv = _mm256_set1_epi32(stride);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    __m256i d = _mm256_loadu_si256((const __m256i*)(distances + k));
    d = _mm256_max_epi32(_mm256_min_epi32(d, top), zero);
    // Offsets beyond a whole height clamp the row the same way, and the sum
    // stays inside 32 bits.
    __m256i off = _mm256_max_epi32(_mm256_min_epi32(_mm256_i32gather_epi32(offsets, d, 4), hi), lo);
    __m256i y = _mm256_max_epi32(_mm256_min_epi32(_mm256_add_epi32(iv, off), top), zero);
    _mm256_storeu_si256((__m256i*)(rows + k), _mm256_mullo_epi32(y, sv));
  }
  return k;
}

int32_t RadialRowsWide(const int32_t* distances, const int32_t* offsets, int32_t i, int32_t h, int32_t stride,
                       int32_t n, int32_t* rows) {
  if (CpuLevel() < ZV_CPU_AVX2) return 0;
  return RadialRows8(distances, offsets, i, h, stride, n, rows);
}
#else
int32_t RadialRowsWide(const int32_t*, const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t*) { return 0; }
#endif
