// Gathering two pictures at given offsets and blending them, eight pixels at
// a time on AVX2: one gather per picture, the blend in registers and one
// store, with the arithmetic of the blend members (blend.cpp).
#include <cstring>

#include "gfx/cpu_level.h"
#include "gfx/pixel_quad.h"
#include "gfx/pixel_traits.h"
#include "gfx/wide_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define ZV_AVX2 __attribute__((target("avx2")))

// (a * (256 - w) + b * w) >> 8 on every byte (w in 0..255).
ZV_AVX2 static inline __m256i WeighBytes(__m256i a, __m256i b, __m256i wa, __m256i wb) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), wa),
                                _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wb));
  __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), wa),
                                _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wb));
  return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// One 5- or 6-bit field (MASK at SHIFT) of 16-bit lanes moved from base
// toward target by w2 / 512: b + floor((t - b) * w / 256).
template <int SHIFT, int MASK>
ZV_AVX2 static inline __m256i MoveField(__m256i target, __m256i base, __m256i w2) {
  const __m256i mask = _mm256_set1_epi16(MASK);
  __m256i ft = _mm256_and_si256(_mm256_srli_epi16(target, SHIFT), mask);
  __m256i fb = _mm256_and_si256(_mm256_srli_epi16(base, SHIFT), mask);
  __m256i r = _mm256_add_epi16(fb, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(ft, fb), 7), w2));
  return _mm256_slli_epi16(r, SHIFT);
}

template <typename P>
ZV_AVX2 static inline __m256i MoveWords(__m256i target, __m256i base, __m256i w2) {
  if (P::fifteen)
    return _mm256_or_si256(_mm256_or_si256(MoveField<10, 31>(target, base, w2), MoveField<5, 31>(target, base, w2)),
                           MoveField<0, 31>(target, base, w2));
  return _mm256_or_si256(_mm256_or_si256(MoveField<11, 31>(target, base, w2), MoveField<5, 63>(target, base, w2)),
                         MoveField<0, 31>(target, base, w2));
}

// True when an offset of the group lies above the last one that may be read.
ZV_AVX2 static inline bool Beyond(__m256i offsets, int32_t last) {
  return _mm256_movemask_epi8(_mm256_cmpgt_epi32(offsets, _mm256_set1_epi32(last))) != 0;
}

template <int BYTES, typename P>
ZV_AVX2 static int32_t GatherBlend(const uint8_t* nw, const uint8_t* old, const int32_t* no, const int32_t* oo,
                                   int32_t n, int32_t level, int32_t newLast, int32_t oldLast, uint8_t* out) {
  const __m256i wa = _mm256_set1_epi16((short)(256 - level)), wb = _mm256_set1_epi16((short)level);
  const __m256i w2 = _mm256_set1_epi16((short)(level * 2));
  int32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    __m256i nOff = _mm256_loadu_si256((const __m256i*)(no + j)), oOff = _mm256_loadu_si256((const __m256i*)(oo + j));
    if (BYTES != 4 && (Beyond(nOff, newLast) || Beyond(oOff, oldLast))) break;
    const __m256i all = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
    __m256i a = _mm256_mask_i32gather_epi32(zero, (const int*)old, oOff, all, 1);
    __m256i b = _mm256_mask_i32gather_epi32(zero, (const int*)nw, nOff, all, 1);
    if constexpr (BYTES == 4) {
      // The alpha byte is written 0.
      const __m256i keep = _mm256_set1_epi32((int)~(0xFFu << (8 * P::A)));
      _mm256_storeu_si256((__m256i*)(out + (size_t)j * 4), _mm256_and_si256(WeighBytes(a, b, wa, wb), keep));
    } else if constexpr (BYTES == 3) {
      // Three bytes of each 32-bit lane, packed to 24 bytes.
      __m256i r = WeighBytes(a, b, wa, wb);
      const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                            8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
      r = _mm256_shuffle_epi8(r, pack);
      _mm_storeu_si128((__m128i*)(out + (size_t)j * 3), _mm256_castsi256_si128(r));
      __m128i hi = _mm256_extracti128_si256(r, 1);
      uint8_t* q = out + (size_t)j * 3 + 12;
      uint64_t lo8 = (uint64_t)_mm_cvtsi128_si64(hi);
      uint32_t hi4 = (uint32_t)_mm_extract_epi32(hi, 2);
      memcpy(q, &lo8, 8);
      memcpy(q + 8, &hi4, 4);
    } else {
      // Words from the low halves of the lanes, in host order.
      const __m256i low = _mm256_set1_epi32(0xFFFF);
      __m256i packed = _mm256_packus_epi32(_mm256_and_si256(b, low), _mm256_and_si256(a, low));
      packed = _mm256_permute4x64_epi64(packed, 0xD8);  // new words | old words
      if (!P::swapped) packed = _mm256_or_si256(_mm256_slli_epi16(packed, 8), _mm256_srli_epi16(packed, 8));
      __m256i target = packed, base = _mm256_permute2x128_si256(packed, packed, 0x01);
      __m256i r = MoveWords<P>(target, base, w2);
      if (!P::swapped) r = _mm256_or_si256(_mm256_slli_epi16(r, 8), _mm256_srli_epi16(r, 8));
      _mm_storeu_si128((__m128i*)(out + (size_t)j * 2), _mm256_castsi256_si128(r));
    }
  }
  return j;
}

int32_t GatherBlendWide(int32_t bytes, int32_t format, const uint8_t* nw, const uint8_t* old,
                        const int32_t* newOffsets, const int32_t* oldOffsets, int32_t n, int32_t level,
                        int32_t newLast, int32_t oldLast, uint8_t* out) {
  if (CpuLevel() < ZV_CPU_AVX2 || level < 0 || level > 255) return 0;
  int32_t done = 0;
  auto run = [&](auto p) {
    constexpr int B = PixelBytes(decltype(p){});
    done = GatherBlend<B, decltype(p)>(nw, old, newOffsets, oldOffsets, n, level, newLast, oldLast, out);
  };
  switch (bytes) {
    case 4: Dispatch32(format, run); break;
    case 3: Dispatch24(format, run); break;
    case 2: Dispatch16(format, run); break;
    default: break;
  }
  return done;
}
#else
int32_t GatherBlendWide(int32_t, int32_t, const uint8_t*, const uint8_t*, const int32_t*, const int32_t*, int32_t,
                        int32_t, int32_t, int32_t, uint8_t*) {
  return 0;
}
#endif
