// The masked row copy shared by masked blits and templates: pixels are copied
// where a mask bit is set, eight at a time through a table of byte selectors.
#pragma once

#include <cstdint>
#include <cstring>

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

// Copies n pixels of BYTES bytes from s to d where the bit of mask at column
// bit + j is set (leftmost pixel in the top bit). s and d must not overlap.
template <int BYTES>
inline void MaskedCopyRow(const uint8_t* s, uint8_t* d, const uint8_t* mask, int32_t bit, int32_t n) {
  int32_t j = 0;
  for (; j < n && ((bit + j) & 7); j++)
    if (mask[(bit + j) >> 3] >> (7 - ((bit + j) & 7)) & 1) memcpy(d + j * BYTES, s + j * BYTES, BYTES);
  for (; j + 8 <= n; j += 8) {
    uint32_t m = mask[(bit + j) >> 3];
    if (m == 0) continue;
    const uint8_t* sp = s + j * BYTES;
    uint8_t* dp = d + j * BYTES;
    if (m == 0xFF) { memcpy(dp, sp, 8 * BYTES); continue; }
    const uint8_t* sel = kSelectTable<BYTES>.bytes[m];
    for (int k = 0; k < 8 * BYTES; k++) dp[k] = (uint8_t)((sp[k] & sel[k]) | (dp[k] & ~sel[k]));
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
