// Runs of set bits in a mask row, so that masked loops can work on whole runs.
#pragma once

#include <cstdint>

// Calls run(start, length) for every run of set bits among the n bits that
// begin at bit column `column` of the row (leftmost pixel in the top bit).
template <typename Fn>
inline void ForEachMaskRun(const uint8_t* row, int32_t column, int32_t n, Fn&& run) {
  int32_t j = 0;
  while (j < n) {
    int32_t b = column + j;
    uint32_t byte = row[b >> 3];
    // Skip whole clear bytes quickly.
    if ((b & 7) == 0 && byte == 0) { j += 8; continue; }
    if (!(byte >> (7 - (b & 7)) & 1)) { j++; continue; }
    int32_t start = j;
    while (j < n) {
      b = column + j;
      byte = row[b >> 3];
      if ((b & 7) == 0 && byte == 0xFF && j + 8 <= n) { j += 8; continue; }
      if (!(byte >> (7 - (b & 7)) & 1)) break;
      j++;
    }
    run(start, j - start);
  }
}
