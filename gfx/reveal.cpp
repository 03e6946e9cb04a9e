// The random reveal: pixels whose threshold the level has passed appear,
// each exactly once.
#include <cstring>

#include "gfx/transition_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Eight flags (lowest bit first) as a mask byte (leftmost pixel in the top bit).
static uint8_t MaskByteOfFlags(uint32_t flags) {
  static const struct Table {
    uint8_t bits[256];
    Table() {
      for (int v = 0; v < 256; v++) {
        uint8_t r = 0;
        for (int k = 0; k < 8; k++) r |= (uint8_t)((v >> k & 1) << (7 - k));
        bits[v] = r;
      }
    }
  } table;
  return table.bits[flags & 0xFF];
}

// Flags of the n <= 8 pixels from k on that become done now; marks them done.
static uint32_t TakeEight(const uint8_t* thresholds, uint8_t* done, int32_t n, uint32_t limit) {
  uint32_t flags = 0;
  for (int32_t k = 0; k < n; k++)
    if (!done[k] && thresholds[k] < limit) {
      done[k] = 1;
      flags |= 1u << k;
    }
  return flags;
}

void RevealByThreshold(const zvRevealJob* job) {
  if (job->width <= 0 || job->height <= 0 || job->level <= 0 || !job->revealMask || !job->thresholds || !job->done)
    return;
  const uint32_t limit = job->level > 256 ? 256u : (uint32_t)job->level;
  const int32_t w = job->width;
  for (int32_t i = 0; i < job->height; i++) {
    const uint8_t* t = job->thresholds + (size_t)i * (size_t)w;
    uint8_t* done = job->done + (size_t)i * (size_t)w;
    uint8_t* reveal = job->revealMask + (size_t)i * (size_t)job->revealMaskBytesPerRow;
    const uint8_t* source = job->sourceMask ? job->sourceMask + (size_t)i * (size_t)job->sourceMaskBytesPerRow : nullptr;
    int32_t j = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: taken = not done and threshold <= limit - 1.
    const __m128i zero = _mm_setzero_si128(), most = _mm_set1_epi8((char)(limit - 1)), one = _mm_set1_epi8(1);
    for (; j + 16 <= w; j += 16) {
      __m128i tv = _mm_loadu_si128((const __m128i*)(t + j)), dv = _mm_loadu_si128((const __m128i*)(done + j));
      __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(tv, most), tv);
      __m128i taken = _mm_and_si128(below, _mm_cmpeq_epi8(dv, zero));
      uint32_t flags = (uint32_t)_mm_movemask_epi8(taken);
      if (!flags) continue;
      _mm_storeu_si128((__m128i*)(done + j), _mm_or_si128(dv, _mm_and_si128(taken, one)));
      uint8_t b0 = MaskByteOfFlags(flags), b1 = MaskByteOfFlags(flags >> 8);
      if (source) { b0 &= source[j >> 3]; b1 &= source[(j >> 3) + 1]; }
      reveal[j >> 3] |= b0;
      reveal[(j >> 3) + 1] |= b1;
    }
#endif
    for (; j < w; j += 8) {
      int32_t n = w - j < 8 ? w - j : 8;
      uint8_t bits = MaskByteOfFlags(TakeEight(t + j, done + j, n, limit));
      if (source) bits &= source[j >> 3];
      reveal[j >> 3] |= bits;
    }
  }
}
