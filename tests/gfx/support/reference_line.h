// A textbook one-pixel line for checking the line walks: the ideal line
// rounded half up along the major axis (a 45-degree line counts as flat),
// walked from the end with the smaller major coordinate. Header-only, so
// that tests of any folder can use it.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

typedef std::set<std::pair<int32_t, int32_t>> PixelSet;

// Only the steps whose major coordinate lies in [lo, hi] are listed.
inline PixelSet ReferenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t lo = INT64_MIN,
                              int64_t hi = INT64_MAX) {
  PixelSet out;
  bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
  int64_t a1 = steep ? y1 : x1, a2 = steep ? y2 : x2, b1 = steep ? x1 : y1, b2 = steep ? x2 : y2;
  if (a2 < a1) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  int64_t A = a2 - a1, B = std::llabs(b2 - b1), dir = b2 >= b1 ? 1 : -1;
  for (int64_t a = std::max(a1, lo); a <= std::min(a2, hi); a++) {
    int64_t k = a - a1;
    // floor(k * B / A + 1/2) in exact integers.
    int64_t m = A == 0 ? 0 : (int64_t)(((__int128)2 * k * B + A) / ((__int128)2 * A));
    int64_t b = b1 + dir * m;
    out.insert(steep ? std::make_pair((int32_t)b, (int32_t)a) : std::make_pair((int32_t)a, (int32_t)b));
  }
  return out;
}
