// SSE2 building blocks shared by the hot loops (x86-64 always has SSE2;
// other hosts use the scalar loops beside each use).
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

// The two bytes of every 16-bit lane exchanged.
inline __m128i SwapBytes16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

// Eight stored 16-bit pixels of layout P to host-order words and back.
template <typename P>
inline __m128i LoadWords8(const uint8_t* p) {
  __m128i v = _mm_loadu_si128((const __m128i*)p);
  return P::swapped ? v : SwapBytes16(v);
}
template <typename P>
inline void StoreWords8(uint8_t* p, __m128i words) {
  _mm_storeu_si128((__m128i*)p, P::swapped ? words : SwapBytes16(words));
}

// One field (MASK at bit SHIFT) of eight words moved toward the target's by
// doubled weights w2 (0..512): b + floor((t - b) * w / 256), as a signed high
// multiply of (t - b) << 7 by 2w.
template <int SHIFT, int MASK>
inline __m128i MoveField8(__m128i target, __m128i base, __m128i w2) {
  const __m128i mask = _mm_set1_epi16(MASK);
  __m128i ft = _mm_and_si128(_mm_srli_epi16(target, SHIFT), mask);
  __m128i fb = _mm_and_si128(_mm_srli_epi16(base, SHIFT), mask);
  __m128i r = _mm_add_epi16(fb, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(ft, fb), 7), w2));
  return _mm_slli_epi16(r, SHIFT);
}

// Eight host-order words of layout P moved field by field toward the target.
// Red and blue blend alike, so their order does not matter, and a 15-bit
// green blends in its 5 bits exactly as in the 6-bit working form.
template <typename P>
inline __m128i MoveWords8(__m128i target, __m128i base, __m128i w2) {
  if (P::fifteen)
    return _mm_or_si128(_mm_or_si128(MoveField8<10, 31>(target, base, w2), MoveField8<5, 31>(target, base, w2)),
                        MoveField8<0, 31>(target, base, w2));
  return _mm_or_si128(_mm_or_si128(MoveField8<11, 31>(target, base, w2), MoveField8<5, 63>(target, base, w2)),
                      MoveField8<0, 31>(target, base, w2));
}

// Sixteen bytes as two halves of 16-bit lanes: (a * wa + b * wb) >> 8 per
// byte, the weights per byte position of the low and high half; every sum
// must stay below 65536.
inline __m128i WeighBytes16(__m128i a, __m128i b, __m128i waLo, __m128i wbLo, __m128i waHi, __m128i wbHi) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), waLo),
                             _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wbLo));
  __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), waHi),
                             _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wbHi));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}
#endif
