// Pixels as four 8-bit channels ("quads"), the form in which scaling and
// rotation interpolate: 4-byte pixels as stored, 3-byte pixels with a fourth
// byte 0, 2-byte pixels widened from their 5/6/5 fields with the low bits 0.
// Storing a quad gives 32-bit pixels alpha 0 and keeps the top 5/6/5 bits of
// 2-byte pixels, exactly as ReadPixelAny and WritePixelAny do. All channels
// interpolate alike, so the order of the channels in a quad does not matter.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "gfx/pixel_traits.h"
#include "gfx/wide_rows.h"

// A row of n 2-byte pixels of layout P to quads.
template <typename P>
inline void LoadQuadRow16(const uint8_t* p, uint8_t* quads, int32_t n);

// Pairs of quads are moved as 64-bit words, lowest byte first.
static_assert(std::endian::native == std::endian::little, "quads are packed for a little-endian host");

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A 2-byte pixel's quad is the sum of what its two stored bytes contribute,
// since every field is a run of bits: two tables of 256 entries per layout.
template <int F>
struct zvQuad16Table {
  uint32_t first[256], second[256];
};

template <int F>
constexpr uint32_t Quad16OfWord(uint32_t word) {
  typedef Pixel16<F> P;
  uint32_t hi, g, lo;
  if (P::fifteen) { hi = word >> 10 & 31; g = (word >> 5 & 31) << 1; lo = word & 31; }
  else { hi = word >> 11 & 31; g = word >> 5 & 63; lo = word & 31; }
  uint32_t r = P::bgr ? lo : hi, b = P::bgr ? hi : lo;
  return r << 3 | g << 2 << 8 | b << 3 << 16;
}

template <int F>
constexpr zvQuad16Table<F> MakeQuad16Table() {
  zvQuad16Table<F> t{};
  for (uint32_t v = 0; v < 256; v++) {
    t.first[v] = Quad16OfWord<F>(Pixel16<F>::swapped ? v : v << 8);
    t.second[v] = Quad16OfWord<F>(Pixel16<F>::swapped ? v << 8 : v);
  }
  return t;
}

template <int F>
inline constexpr zvQuad16Table<F> kQuad16Table = MakeQuad16Table<F>();

// The quad of a stored 2-byte pixel as a 32-bit word (first channel lowest).
template <typename P>
inline uint32_t QuadOf16(const uint8_t* p) {
  return kQuad16Table<P::format>.first[p[0]] + kQuad16Table<P::format>.second[p[1]];
}

template <int F>
inline void LoadQuad(Pixel32<F>, const uint8_t* p, uint8_t* q) { memcpy(q, p, 4); }
template <int F>
inline void StoreQuad(Pixel32<F>, uint8_t* p, const uint8_t* q) {
  memcpy(p, q, 4);
  p[Pixel32<F>::A] = 0;
}

template <int F>
inline void LoadQuad(Pixel24<F>, const uint8_t* p, uint8_t* q) {
  q[0] = p[0]; q[1] = p[1]; q[2] = p[2]; q[3] = 0;
}
template <int F>
inline void StoreQuad(Pixel24<F>, uint8_t* p, const uint8_t* q) {
  p[0] = q[0]; p[1] = q[1]; p[2] = q[2];
}

template <int F>
inline void LoadQuad(Pixel16<F>, const uint8_t* p, uint8_t* q) {
  uint32_t v = QuadOf16<Pixel16<F>>(p);
  memcpy(q, &v, 4);
}
template <int F>
inline void StoreQuad(Pixel16<F>, uint8_t* p, const uint8_t* q) {
  Pixel16<F>::Write565(p, Pack565(q[0] >> 3u, q[1] >> 2u, q[2] >> 3u));
}

// Bytes per pixel of a layout.
template <int F> constexpr int PixelBytes(Pixel32<F>) { return 4; }
template <int F> constexpr int PixelBytes(Pixel24<F>) { return 3; }
template <int F> constexpr int PixelBytes(Pixel16<F>) { return 2; }

// The quads of the pixel at p and of the one after it, as one 64-bit word
// (first quad lowest). 3-byte pixels are read as eight bytes, so p + 8 must
// still lie inside the row.
template <typename P>
inline uint64_t PairAt(const uint8_t* p) {
  constexpr int BYTES = PixelBytes(P{});
  uint64_t v;
  if constexpr (BYTES == 4) {
    memcpy(&v, p, 8);
  } else if constexpr (BYTES == 3) {
    memcpy(&v, p, 8);
    v = (v & 0xFFFFFF) | ((v >> 24) & 0xFFFFFF) << 32;
  } else {
    v = (uint64_t)QuadOf16<P>(p) | (uint64_t)QuadOf16<P>(p + 2) << 32;
  }
  return v;
}

// One interpolation step: a + (f * (b - a) >> 16), f in 0..65535, the
// difference signed and the shift arithmetic.
inline int32_t LerpChannel(int32_t a, int32_t b, int32_t f) { return a + ((f * (b - a)) >> 16); }

// Bilinear interpolation of one channel: top from p00 and p10 by fx, bottom
// from p01 and p11 by fx, the result from top and bottom by fy.
inline uint8_t Bilinear(int32_t p00, int32_t p10, int32_t p01, int32_t p11, int32_t fx, int32_t fy) {
  int32_t top = LerpChannel(p00, p10, fx) & 0xFF, bottom = LerpChannel(p01, p11, fx) & 0xFF;
  return (uint8_t)LerpChannel(top, bottom, fy);
}

inline void BilinearQuad(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11,
                         int32_t fx, int32_t fy, uint8_t* out) {
  for (int k = 0; k < 4; k++) out[k] = Bilinear(p00[k], p10[k], p01[k], p11[k], fx, fy);
}

#if defined(__SSE2__)
// The same step on eight 16-bit lanes: a + floor(f * (b - a) / 65536) with f
// given as the 16-bit pattern of 0..65535. The signed high multiply sees
// f - 65536 for f >= 32768, which takes b - a off the result; that is added back.
inline __m128i LerpLanes(__m128i a, __m128i b, __m128i f) {
  __m128i d = _mm_sub_epi16(b, a);
  __m128i back = _mm_and_si128(_mm_srai_epi16(f, 15), d);
  return _mm_add_epi16(a, _mm_add_epi16(_mm_mulhi_epi16(f, d), back));
}

// Two pixels from their neighbour pairs: lo holds (p00, p10) of the first
// pixel, hi of the second, 4 bytes each; the result is their two quads
// interpolated by fx (lanes 0-3 the first pixel's weight, 4-7 the second's),
// as 16-bit lanes.
inline __m128i LerpPairs(__m128i lo, __m128i hi, __m128i fx) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = _mm_unpacklo_epi8(lo, zero), b = _mm_unpacklo_epi8(hi, zero);
  __m128i first = _mm_unpacklo_epi64(a, b), second = _mm_unpackhi_epi64(a, b);
  return LerpLanes(first, second, fx);
}

// Two 16-bit weights spread over the lanes of two pixels.
inline __m128i PairWeights(uint32_t f0, uint32_t f1) {
  __m128i v = _mm_cvtsi32_si128((int)(f0 | f1 << 16));
  v = _mm_unpacklo_epi16(v, v);        // f0 f0 f1 f1
  return _mm_unpacklo_epi32(v, v);     // f0 f0 f0 f0 f1 f1 f1 f1
}

// Four quads (32-bit lanes) to the words of 2-byte layout P, still in
// 32-bit lanes: the top 5/6/5 bits of the channels, as StoreQuad keeps them.
template <typename P>
inline __m128i QuadWords16(__m128i v) {
  const __m128i c0 = _mm_and_si128(v, _mm_set1_epi32(0xF8)), c2 = _mm_and_si128(v, _mm_set1_epi32(0xF80000));
  const __m128i hi = P::bgr ? _mm_srli_epi32(c2, 16) : c0, lo = P::bgr ? c0 : _mm_srli_epi32(c2, 16);
  __m128i g = _mm_and_si128(v, _mm_set1_epi32(P::fifteen ? 0xF800 : 0xFC00));
  if (P::fifteen)
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(hi, 7), _mm_srli_epi32(g, 6)), _mm_srli_epi32(lo, 3));
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(hi, 8), _mm_srli_epi32(g, 5)), _mm_srli_epi32(lo, 3));
}

// Eight stored 2-byte pixels of layout P to their eight quads (the values
// of QuadOf16), shifting the fields into place.
template <typename P>
inline void LoadQuads16x8(const uint8_t* p, uint8_t* quads) {
  __m128i v = _mm_loadu_si128((const __m128i*)p);
  if (!P::swapped) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  const __m128i zero = _mm_setzero_si128();
  for (int half = 0; half < 2; half++) {
    __m128i w = half ? _mm_unpackhi_epi16(v, zero) : _mm_unpacklo_epi16(v, zero);
    __m128i hi = _mm_and_si128(_mm_srli_epi32(w, P::fifteen ? 7 : 8), _mm_set1_epi32(0xF8));
    __m128i g = _mm_and_si128(_mm_slli_epi32(w, P::fifteen ? 6 : 5), _mm_set1_epi32(P::fifteen ? 0xF800 : 0xFC00));
    __m128i lo = _mm_and_si128(_mm_slli_epi32(w, 3), _mm_set1_epi32(0xF8));
    __m128i q = P::bgr ? _mm_or_si128(_mm_or_si128(lo, g), _mm_slli_epi32(hi, 16))
                       : _mm_or_si128(_mm_or_si128(hi, g), _mm_slli_epi32(lo, 16));
    _mm_storeu_si128((__m128i*)(quads + 16 * half), q);
  }
}

// Eight quads stored as eight 2-byte pixels of layout P.
template <typename P>
inline void StoreQuads16x8(const uint8_t* quads, uint8_t* d) {
  __m128i a = QuadWords16<P>(_mm_loadu_si128((const __m128i*)quads));
  __m128i b = QuadWords16<P>(_mm_loadu_si128((const __m128i*)(quads + 16)));
  // Words below 65536 packed without saturation: sign-extend the low halves first.
  a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
  b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
  __m128i words = _mm_packs_epi32(a, b);
  if (!P::swapped) words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
  _mm_storeu_si128((__m128i*)d, words);
}
#endif

template <typename P>
inline void LoadQuadRow16(const uint8_t* p, uint8_t* quads, int32_t n) {
  int32_t j = WidenRow16Wide(p, P::format, quads, n);
#if defined(__SSE2__)
  for (; j + 8 <= n; j += 8) LoadQuads16x8<P>(p + 2 * j, quads + 4 * j);
#endif
  for (; j < n; j++) {
    uint32_t v = QuadOf16<P>(p + 2 * j);
    memcpy(quads + 4 * j, &v, 4);
  }
}
