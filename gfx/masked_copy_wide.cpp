// The masked row copy on wide vectors. Mask bits become byte selectors by a
// shuffle: byte i of a group's k-th vector belongs to pixel p = (k * V + i) /
// BYTES, whose bit is bit 7 - p % 8 of mask byte p / 8, so one shuffle of the
// group's mask bytes and one bit test give the selector of every byte, and
// the source is blended into the destination by it (whole-vector stores:
// byte-masked stores that straddle cache lines are much slower).
#include "gfx/masked_copy.h"

#include <cstring>

#include "gfx/cpu_level.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define ZV_AVX2 __attribute__((target("avx2")))
#define ZV_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

// For vectors of V bytes: per vector, the mask byte index and the bit of
// every byte (V / 16 lanes of 16 bytes; a shuffle works inside each lane,
// on the group's mask bytes repeated in every lane).
template <int BYTES, int V>
struct zvSelectorTable {
  uint8_t index[BYTES][V], bit[BYTES][V];
};

template <int BYTES, int V>
constexpr zvSelectorTable<BYTES, V> MakeSelectorTable() {
  zvSelectorTable<BYTES, V> t{};
  for (int k = 0; k < BYTES; k++)
    for (int i = 0; i < V; i++) {
      int p = (k * V + i) / BYTES;
      t.index[k][i] = (uint8_t)(p / 8);
      t.bit[k][i] = (uint8_t)(0x80 >> (p % 8));
    }
  return t;
}

template <int BYTES, int V>
inline constexpr zvSelectorTable<BYTES, V> kSelectors = MakeSelectorTable<BYTES, V>();

// Groups of 32 pixels (four mask bytes).
template <int BYTES>
ZV_AVX2 static int32_t CopyGroups32(const uint8_t* s, uint8_t* d, const uint8_t* mask, int32_t n) {
  const zvSelectorTable<BYTES, 32>& t = kSelectors<BYTES, 32>;
  __m256i index[BYTES], bit[BYTES];
  for (int k = 0; k < BYTES; k++) {
    index[k] = _mm256_loadu_si256((const __m256i*)t.index[k]);
    bit[k] = _mm256_loadu_si256((const __m256i*)t.bit[k]);
  }
  int32_t j = 0;
  for (; j + 32 <= n; j += 32, s += 32 * BYTES, d += 32 * BYTES) {
    uint32_t m;
    memcpy(&m, mask + j / 8, 4);
    if (m == 0) continue;
    if (m == ~0u) { memcpy(d, s, 32 * BYTES); continue; }
    const __m256i bits = _mm256_set1_epi32((int)m);
    for (int k = 0; k < BYTES; k++) {
      __m256i sel = _mm256_and_si256(_mm256_shuffle_epi8(bits, index[k]), bit[k]);
      sel = _mm256_cmpeq_epi8(sel, bit[k]);
      __m256i sv = _mm256_loadu_si256((const __m256i*)(s + 32 * k));
      __m256i dv = _mm256_loadu_si256((const __m256i*)(d + 32 * k));
      _mm256_storeu_si256((__m256i*)(d + 32 * k), _mm256_blendv_epi8(dv, sv, sel));
    }
  }
  return j;
}

// Groups of 64 pixels (eight mask bytes), blended by mask registers.
template <int BYTES>
ZV_AVX512 static int32_t CopyGroups64(const uint8_t* s, uint8_t* d, const uint8_t* mask, int32_t n) {
  const zvSelectorTable<BYTES, 64>& t = kSelectors<BYTES, 64>;
  __m512i index[BYTES], bit[BYTES];
  for (int k = 0; k < BYTES; k++) {
    index[k] = _mm512_loadu_si512(t.index[k]);
    bit[k] = _mm512_loadu_si512(t.bit[k]);
  }
  int32_t j = 0;
  for (; j + 64 <= n; j += 64, s += 64 * BYTES, d += 64 * BYTES) {
    uint64_t m;
    memcpy(&m, mask + j / 8, 8);
    if (m == 0) continue;
    if (m == ~0ull) { memcpy(d, s, 64 * BYTES); continue; }
    const __m512i bits = _mm512_set1_epi64((long long)m);
    for (int k = 0; k < BYTES; k++) {
      __mmask64 sel = _mm512_test_epi8_mask(_mm512_shuffle_epi8(bits, index[k]), bit[k]);
      __m512i dv = _mm512_loadu_si512(d + 64 * k);
      _mm512_storeu_si512(d + 64 * k, _mm512_mask_blend_epi8(sel, dv, _mm512_loadu_si512(s + 64 * k)));
    }
  }
  return j;
}

int32_t MaskedCopyWide(int32_t bytes, const uint8_t* s, uint8_t* d, const uint8_t* mask, int32_t n) {
  int32_t level = CpuLevel();
  if (level >= ZV_CPU_AVX512) {
    switch (bytes) {
      case 2: return CopyGroups64<2>(s, d, mask, n);
      case 3: return CopyGroups64<3>(s, d, mask, n);
      case 4: return CopyGroups64<4>(s, d, mask, n);
      default: return 0;
    }
  }
  if (level >= ZV_CPU_AVX2) {
    switch (bytes) {
      case 2: return CopyGroups32<2>(s, d, mask, n);
      case 3: return CopyGroups32<3>(s, d, mask, n);
      case 4: return CopyGroups32<4>(s, d, mask, n);
      default: return 0;
    }
  }
  return 0;
}
#else
int32_t MaskedCopyWide(int32_t, const uint8_t*, uint8_t*, const uint8_t*, int32_t) { return 0; }
#endif
