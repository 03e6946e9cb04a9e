// Gathering a row of pixels from two pictures at byte offsets worked out
// beforehand, the reads asked for some pixels ahead.
#pragma once

#include <cstdint>
#include <cstring>

#include "gfx/colour_ops.h"
#include "gfx/wide_rows.h"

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

// 32-bit offsets into two pictures, for the wide gathers: the last offset
// from which four bytes may be read (the start of the last pixel's last
// four bytes), or -1 when the pictures are too large for 32-bit offsets.
inline int32_t LastGatherOffset(int32_t width, int32_t height, int32_t rowPixels, int32_t bytes) {
  int64_t end = (int64_t)(height - 1) * rowPixels * bytes + (int64_t)width * bytes;
  return end > INT32_MAX || end < 4 ? -1 : (int32_t)(end - 4);
}

// Pixel j of out becomes the old picture's pixel at oldOffsets[j] moved
// toward the new picture's at newOffsets[j] by level (0..255), through the
// blend member given: on wide vectors where the processor has them, the
// rest gathered into out and a work row of n pixels and blended.
template <int BYTES>
inline void GatherBlendRow(const uint8_t* nw, const uint8_t* old, const int32_t* newOffsets,
                           const int32_t* oldOffsets, int32_t n, int32_t level, int32_t format, int32_t newLast,
                           int32_t oldLast, void (*blend)(const zvBlendJob*), uint8_t* out, uint8_t* work) {
  int32_t done = GatherBlendWide(BYTES, format, nw, old, newOffsets, oldOffsets, n, level, newLast, oldLast, out);
  if (done == n) return;
  for (int32_t k = done; k < n; k++) {
    memcpy(out + (size_t)k * BYTES, nw + newOffsets[k], BYTES);
    memcpy(work + (size_t)(k - done) * BYTES, old + oldOffsets[k], BYTES);
  }
  zvBlendJob mix = {work, out + (size_t)done * BYTES, nullptr, 0, n - done, 1, 255 - level, n, n, 0, format};
  blend(&mix);
}
