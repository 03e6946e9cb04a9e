// Gathering a row of pixels from two pictures at byte offsets worked out
// beforehand, the reads asked for some pixels ahead.
#pragma once

#include <cstdint>
#include <cstring>

struct zvGatherOffsets {
  int64_t first, second;  // byte offsets into the first and second picture
};

enum { kGatherAhead = 16 };

// first[j] from a + offsets[j].first, second[j] from b + offsets[j].second.
template <int BYTES>
inline void GatherRow(const uint8_t* a, const uint8_t* b, const zvGatherOffsets* offsets, int32_t n, uint8_t* first,
                      uint8_t* second) {
  for (int32_t j = 0; j < n; j++) {
    if (j + kGatherAhead < n) {
      __builtin_prefetch(a + offsets[j + kGatherAhead].first);
      __builtin_prefetch(b + offsets[j + kGatherAhead].second);
    }
    memcpy(first + (size_t)j * BYTES, a + offsets[j].first, BYTES);
    memcpy(second + (size_t)j * BYTES, b + offsets[j].second, BYTES);
  }
}

// Asks for the lines of a whole row of reads at once, some time before the
// row is gathered.
inline void PrefetchRow(const uint8_t* a, const uint8_t* b, const zvGatherOffsets* offsets, int32_t n) {
  for (int32_t j = 0; j < n; j++) {
    __builtin_prefetch(a + offsets[j].first);
    __builtin_prefetch(b + offsets[j].second);
  }
}
