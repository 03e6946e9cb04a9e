// Drawing 4-byte pixels through alpha, eight at a time on AVX2: the same
// signed high multiply as the SSE2 loop, d + ((s - d) * w >> 8) with weight
// 255 taken as 256 so that it lands on the source.
#include <cstring>

#include "gfx/cpu_level.h"
#include "gfx/wide_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

__attribute__((target("avx2"))) static int32_t AlphaGroups8(uint32_t alphaMask, const uint8_t* s, uint8_t* d,
                                                            const uint8_t* alpha, int32_t n) {
  const __m256i zero = _mm256_setzero_si256(), all = _mm256_set1_epi32(255);
  const __m256i alphaBytes = _mm256_set1_epi32((int)alphaMask);
  int32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    uint64_t a8;
    memcpy(&a8, alpha + j, 8);
    if (a8 == 0) continue;
    if (a8 == ~0ull) { memcpy(d + 4 * j, s + 4 * j, 32); continue; }
    // One 32-bit lane per pixel: its weight doubled in both 16-bit halves.
    __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)(alpha + j)));
    __m256i full = _mm256_cmpeq_epi32(a, all);
    __m256i keep = _mm256_or_si256(full, _mm256_cmpeq_epi32(a, zero));
    __m256i w2 = _mm256_slli_epi32(_mm256_sub_epi32(a, full), 1);
    w2 = _mm256_or_si256(w2, _mm256_slli_epi32(w2, 16));
    __m256i sv = _mm256_loadu_si256((const __m256i*)(s + 4 * j));
    __m256i dv = _mm256_loadu_si256((const __m256i*)(d + 4 * j));
    // Bytes unpack per 128-bit half: the low bytes are pixels 0, 1 (4, 5),
    // the high ones 2, 3 (6, 7), matching the weights' 32-bit unpacks.
    __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
    __m256i lo = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(sv, zero), dlo), 7);
    __m256i hi = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(sv, zero), dhi), 7);
    lo = _mm256_add_epi16(dlo, _mm256_mulhi_epi16(lo, _mm256_unpacklo_epi32(w2, w2)));
    hi = _mm256_add_epi16(dhi, _mm256_mulhi_epi16(hi, _mm256_unpackhi_epi32(w2, w2)));
    __m256i r = _mm256_packus_epi16(lo, hi);
    // The alpha byte survives only where the weight is 0 or 255.
    r = _mm256_andnot_si256(_mm256_andnot_si256(keep, alphaBytes), r);
    _mm256_storeu_si256((__m256i*)(d + 4 * j), r);
  }
  return j;
}

int32_t AlphaRow32Wide(int32_t alphaByte, const uint8_t* s, uint8_t* d, const uint8_t* alpha, int32_t n) {
  if (CpuLevel() < ZV_CPU_AVX2) return 0;
  return AlphaGroups8(0xFFu << (8 * alphaByte), s, d, alpha, n);
}
#else
int32_t AlphaRow32Wide(int32_t, const uint8_t*, uint8_t*, const uint8_t*, int32_t) { return 0; }
#endif
