// Smooth scaling on AVX2: the two passes of scale_pixels.cpp, eight columns
// or pixels at a time, with the same lane arithmetic (a + floor(f * (b - a) /
// 65536) on 16-bit lanes) and so the same numbers.
#include <cstring>

#include "gfx/cpu_level.h"
#include "gfx/pixel_traits.h"
#include "gfx/wide_rows.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// Only functions marked with this are compiled for AVX2; each is reached through a wrapper below
// that checks CpuLevel first.
#define ZV_AVX2 __attribute__((target("avx2")))

// Each 16-bit lane becomes a + floor(f * (b - a) / 65536), with f an unsigned 16.16 fraction and b
// - a within -255..255.
ZV_AVX2 static inline __m256i Lerp16(__m256i a, __m256i b, __m256i f) {
  __m256i d = _mm256_sub_epi16(b, a);
  // mulhi_epi16 reads f as signed, so a fraction of 32768 or more acts as f - 65536 and the
  // product comes out one whole d too low; the top bit of f, spread over the lane, adds d back.
  // Example: f = 32768, d = 10 gives mulhi -5, plus 10, so a + 5.
  __m256i back = _mm256_and_si256(_mm256_srai_epi16(f, 15), d);
  return _mm256_add_epi16(a, _mm256_add_epi16(_mm256_mulhi_epi16(f, d), back));
}

// Eight unaligned bytes at p: the quad of a column and the quad of its right neighbour.
static inline long long PairOf(const uint8_t* p) {
  long long v;
  memcpy(&v, p, 8);
  return v;
}

// Four columns whose quad pairs are the 64-bit units of v (A B | C D), as
// 16-bit lanes A B | C D interpolated by their weights.
ZV_AVX2 static inline __m256i Across4(__m256i v, __m256i w) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = _mm256_unpacklo_epi8(v, zero), hi = _mm256_unpackhi_epi8(v, zero);
  // Widening to 16 bits and then taking the low and high 64-bit halves separates each column's own
  // quad from its neighbour's, so each column moves toward its neighbour by its own weight lanes.
  return Lerp16(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi), w);
}

// Interpolates the first n columns (those whose pairs may be read in place) eight at a time and
// returns how many it did, a multiple of 8; with n = 13 it returns 8 and the caller finishes
// columns 8 to 12. Weights take 8 bytes per column.
ZV_AVX2 static int32_t Across(const uint8_t* s, const int32_t* o, const uint8_t* weights, int32_t n, uint8_t* out) {
  int32_t j = 0;
  for (; j + 8 <= n; j += 8, o += 8) {
    // _mm256_set_epi64x takes its highest unit first, so column 0 lands in the lowest.
    __m256i v0 = _mm256_set_epi64x(PairOf(s + o[3]), PairOf(s + o[2]), PairOf(s + o[1]), PairOf(s + o[0]));
    __m256i v1 = _mm256_set_epi64x(PairOf(s + o[7]), PairOf(s + o[6]), PairOf(s + o[5]), PairOf(s + o[4]));
    __m256i r0 = Across4(v0, _mm256_loadu_si256((const __m256i*)(weights + (size_t)j * 8)));
    __m256i r1 = Across4(v1, _mm256_loadu_si256((const __m256i*)(weights + (size_t)j * 8 + 32)));
    // Packing works per half: A B E F | C D G H, put back in order.
    __m256i r = _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), 0xD8);
    _mm256_storeu_si256((__m256i*)(out + (size_t)j * 4), r);
  }
  return j;
}

// 32 bytes of quads from top toward bottom by f.
ZV_AVX2 static inline __m256i Down32(const uint8_t* top, const uint8_t* bottom, __m256i f) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i t = _mm256_loadu_si256((const __m256i*)top), b = _mm256_loadu_si256((const __m256i*)bottom);
  __m256i lo = Lerp16(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(b, zero), f);
  __m256i hi = Lerp16(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(b, zero), f);
  return _mm256_packus_epi16(lo, hi);
}

// Moves the quads of two rows toward the bottom row by fy eight columns at a time, clearing each
// alpha byte with keep, and returns the columns written.
ZV_AVX2 static int32_t Down4(const uint8_t* top, const uint8_t* bottom, int32_t n, uint32_t fy, uint32_t keep,
                             uint8_t* d) {
  const __m256i f = _mm256_set1_epi16((short)fy), k = _mm256_set1_epi32((int)keep);
  int32_t j = 0;
  for (; j + 8 <= n; j += 8)
    _mm256_storeu_si256((__m256i*)(d + (size_t)j * 4), _mm256_and_si256(Down32(top + (size_t)j * 4, bottom + (size_t)j * 4, f), k));
  return j;
}

// Eight quads (32-bit lanes) to the words of layout P in 32-bit lanes: the
// top 5/6/5 bits of the channels.
template <typename P>
ZV_AVX2 static inline __m256i QuadWords(__m256i v) {
  // c0 and c2 are the top five bits of bytes 0 and 2, c2 shifted down to the same place; bgr picks
  // which goes to the high field. In 5/6/5, bytes FF FF FF give F800 | 07E0 | 001F = FFFF.
  const __m256i c0 = _mm256_and_si256(v, _mm256_set1_epi32(0xF8));
  const __m256i c2 = _mm256_srli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF80000)), 16);
  const __m256i hi = P::bgr ? c2 : c0, lo = P::bgr ? c0 : c2;
  __m256i g = _mm256_and_si256(v, _mm256_set1_epi32(P::fifteen ? 0xF800 : 0xFC00));
  if (P::fifteen)
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(hi, 7), _mm256_srli_epi32(g, 6)), _mm256_srli_epi32(lo, 3));
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(hi, 8), _mm256_srli_epi32(g, 5)), _mm256_srli_epi32(lo, 3));
}

template <typename P>
ZV_AVX2 static int32_t Down2(const uint8_t* top, const uint8_t* bottom, int32_t n, uint32_t fy, uint8_t* d) {
  const __m256i f = _mm256_set1_epi16((short)fy);
  int32_t j = 0;
  // Sixteen pixels a step, from two runs of eight quads; the count returned is a multiple of 16.
  for (; j + 16 <= n; j += 16) {
    __m256i a = QuadWords<P>(Down32(top + (size_t)j * 4, bottom + (size_t)j * 4, f));
    __m256i b = QuadWords<P>(Down32(top + (size_t)j * 4 + 32, bottom + (size_t)j * 4 + 32, f));
    // Words below 65536 packed without saturation: sign-extend the low halves.
    a = _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16);
    b = _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16);
    __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    // Unless P::swapped, the two bytes of each word are exchanged before the store; Widen2 does
    // the same after its load.
    if (!P::swapped) words = _mm256_or_si256(_mm256_slli_epi16(words, 8), _mm256_srli_epi16(words, 8));
    _mm256_storeu_si256((__m256i*)(d + (size_t)j * 2), words);
  }
  return j;
}

// Sixteen stored 2-byte pixels of layout P to their quads.
template <typename P>
ZV_AVX2 static int32_t Widen2(const uint8_t* p, uint8_t* quads, int32_t n) {
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    __m256i v = _mm256_loadu_si256((const __m256i*)(p + (size_t)j * 2));
    if (!P::swapped) v = _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
    for (int half = 0; half < 2; half++) {
      __m256i w = _mm256_cvtepu16_epi32(half ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v));
      // Each channel goes back to the top bits of its byte with the low bits zero; green keeps
      // five bits in 5/5/5 and six in 5/6/5.
      __m256i hi = _mm256_and_si256(_mm256_srli_epi32(w, P::fifteen ? 7 : 8), _mm256_set1_epi32(0xF8));
      __m256i g = _mm256_and_si256(_mm256_slli_epi32(w, P::fifteen ? 6 : 5),
                                   _mm256_set1_epi32(P::fifteen ? 0xF800 : 0xFC00));
      __m256i lo = _mm256_and_si256(_mm256_slli_epi32(w, 3), _mm256_set1_epi32(0xF8));
      __m256i q = P::bgr ? _mm256_or_si256(_mm256_or_si256(lo, g), _mm256_slli_epi32(hi, 16))
                         : _mm256_or_si256(_mm256_or_si256(hi, g), _mm256_slli_epi32(lo, 16));
      _mm256_storeu_si256((__m256i*)(quads + (size_t)j * 4 + 32 * half), q);
    }
  }
  return j;
}

int32_t WidenRow16Wide(const uint8_t* p, int32_t format, uint8_t* quads, int32_t n) {
  // Below AVX2 each entry returns 0, so the caller's own loop handles every pixel or column.
  if (CpuLevel() < ZV_CPU_AVX2) return 0;
  int32_t done = 0;
  Dispatch16(format, [&](auto l) { done = Widen2<decltype(l)>(p, quads, n); });
  return done;
}

int32_t ScaleRowAcrossWide(const uint8_t* s, const int32_t* offsets, const uint8_t* weights, int32_t n,
                           uint8_t* out) {
  return CpuLevel() >= ZV_CPU_AVX2 ? Across(s, offsets, weights, n, out) : 0;
}

int32_t ScaleRowDown32Wide(const uint8_t* top, const uint8_t* bottom, int32_t n, uint32_t fy, int32_t alphaByte,
                           uint8_t* d) {
  // With alphaByte 3 this mask is 0x00FFFFFF.
  return CpuLevel() >= ZV_CPU_AVX2 ? Down4(top, bottom, n, fy, ~(0xFFu << (8 * alphaByte)), d) : 0;
}

int32_t ScaleRowDown16Wide(const uint8_t* top, const uint8_t* bottom, int32_t n, uint32_t fy, int32_t format,
                           uint8_t* d) {
  if (CpuLevel() < ZV_CPU_AVX2) return 0;
  int32_t done = 0;
  Dispatch16(format, [&](auto p) { done = Down2<decltype(p)>(top, bottom, n, fy, d); });
  return done;
}
#else
// Without an x86-64 GCC or Clang build the entries do nothing and return 0.
int32_t WidenRow16Wide(const uint8_t*, int32_t, uint8_t*, int32_t) { return 0; }
int32_t ScaleRowAcrossWide(const uint8_t*, const int32_t*, const uint8_t*, int32_t, uint8_t*) { return 0; }
int32_t ScaleRowDown32Wide(const uint8_t*, const uint8_t*, int32_t, uint32_t, int32_t, uint8_t*) { return 0; }
int32_t ScaleRowDown16Wide(const uint8_t*, const uint8_t*, int32_t, uint32_t, int32_t, uint8_t*) { return 0; }
#endif
