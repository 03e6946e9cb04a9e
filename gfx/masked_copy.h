// The masked row copy shared by masked blits and templates: pixels are copied
// where a mask bit is set, eight at a time through a table of byte selectors.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The wide paths (masked_copy_wide.cpp): whole groups of 32 or 64 pixels
// from the pixel of the first bit of mask byte 0, when the processor has the
// vectors for them. Returns how many pixels were done (0 without them).
int32_t MaskedCopyWide(int32_t bytes, const uint8_t* s, uint8_t* d, const uint8_t* mask, int32_t n);

template <int BYTES>
struct zvSelectTable {
  uint8_t bytes[256][8 * BYTES];
};

template <int BYTES>
constexpr zvSelectTable<BYTES> MakeSelectTable() {
  zvSelectTable<BYTES> t{};
  for (int m = 0; m < 256; m++)
    for (int k = 0; k < 8; k++)
      for (int b = 0; b < BYTES; b++) t.bytes[m][k * BYTES + b] = (m >> (7 - k) & 1) ? 0xFF : 0;
  return t;
}

template <int BYTES>
inline constexpr zvSelectTable<BYTES> kSelectTable = MakeSelectTable<BYTES>();

// Selects 8 * BYTES bytes: d = (s & sel) | (d & ~sel), 16 bytes at a time
// where SSE2 is there, then 8.
template <int BYTES>
inline void SelectBytes(const uint8_t* sp, uint8_t* dp, const uint8_t* sel) {
  int k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= 8 * BYTES; k += 16) {
    __m128i m = _mm_loadu_si128((const __m128i*)(sel + k));
    __m128i sv = _mm_loadu_si128((const __m128i*)(sp + k));
    __m128i dv = _mm_loadu_si128((const __m128i*)(dp + k));
    _mm_storeu_si128((__m128i*)(dp + k), _mm_or_si128(_mm_and_si128(m, sv), _mm_andnot_si128(m, dv)));
  }
#endif
  for (; k < 8 * BYTES; k += 8) {
    uint64_t sv, dv, mv;
    memcpy(&sv, sp + k, 8);
    memcpy(&dv, dp + k, 8);
    memcpy(&mv, sel + k, 8);
    dv = (sv & mv) | (dv & ~mv);
    memcpy(dp + k, &dv, 8);
  }
}

// Copies n pixels of BYTES bytes from s to d where the bit of mask at column
// bit + j is set (leftmost pixel in the top bit). s and d must not overlap.
// Whole mask bytes that are all set or all clear are a copy or nothing, and
// are first looked at eight at a time.
template <int BYTES>
inline void MaskedCopyRow(const uint8_t* s, uint8_t* d, const uint8_t* mask, int32_t bit, int32_t n) {
  int32_t j = 0;
  for (; j < n && ((bit + j) & 7); j++)
    if (mask[(bit + j) >> 3] >> (7 - ((bit + j) & 7)) & 1) memcpy(d + j * BYTES, s + j * BYTES, BYTES);
  if (j + 32 <= n) j += MaskedCopyWide(BYTES, s + j * BYTES, d + j * BYTES, mask + ((bit + j) >> 3), n - j);
  while (j + 8 <= n) {
    const uint8_t* m = mask + ((bit + j) >> 3);
    if (j + 64 <= n) {
      uint64_t m8;
      memcpy(&m8, m, 8);
      if (m8 == 0) { j += 64; continue; }
      if (m8 == ~0ull) { memcpy(d + j * BYTES, s + j * BYTES, 64 * BYTES); j += 64; continue; }
    }
    uint32_t bits = *m;
    if (bits == 0xFF) memcpy(d + j * BYTES, s + j * BYTES, 8 * BYTES);
    else if (bits) SelectBytes<BYTES>(s + j * BYTES, d + j * BYTES, kSelectTable<BYTES>.bytes[bits]);
    j += 8;
  }
  for (; j < n; j++)
    if (mask[(bit + j) >> 3] >> (7 - ((bit + j) & 7)) & 1) memcpy(d + j * BYTES, s + j * BYTES, BYTES);
}

inline void MaskedCopyRowBytes(int32_t bytes, const uint8_t* s, uint8_t* d, const uint8_t* mask,
                               int32_t bit, int32_t n) {
  switch (bytes) {
    case 2: MaskedCopyRow<2>(s, d, mask, bit, n); break;
    case 3: MaskedCopyRow<3>(s, d, mask, bit, n); break;
    case 4: MaskedCopyRow<4>(s, d, mask, bit, n); break;
    default: break;
  }
}
