// Scaling of locked pixels with their mask and alpha channel.
//
// The coordinate tables hold, for every destination column (row), the step
// to it in 16.16: entry i = ex + (entry i-1 & 0xFFFF), so that the source
// advances by entry >> 16 and the fraction of column i is entry i & 0xFFFF.
// Smooth scaling is done in two passes that give the same numbers as the
// per-pixel rule: each source row that is needed is interpolated across once
// (the "top" values), and each destination row is then interpolated down
// between two such rows.
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/bitmap.h"
#include "gfx/geometry.h"
#include "gfx/pixel_quad.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/wide_rows.h"

// trunc(extent * 65536 / size), from the values as single precision numbers.
static int32_t ScaleStep(int32_t extent, int32_t size) {
  return SaturateToInt32((double)(float)extent * 65536.0 / (double)(float)size);
}

static void BuildScaleTable(int32_t* table, int32_t size, int32_t step) {
  table[0] = 0;
  for (int32_t i = 1; i <= size; i++) table[i] = step + (table[i - 1] & 0xFFFF);
}

// Source positions and fractions of every destination column or row, walked
// out of a table.
static void WalkTable(const int32_t* table, int32_t size, int32_t* position, uint16_t* fraction) {
  int32_t x = 0;
  for (int32_t j = 0; j < size; j++) {
    if (j > 0) x += table[j] >> 16;
    position[j] = x;
    if (fraction) fraction[j] = (uint16_t)(table[j] & 0xFFFF);
  }
}

// ---- Mask and alpha ------------------------------------------------------

static void ScaleMask(const zvScaleJob* job, const int32_t* xs, const int32_t* ys) {
  for (int32_t i = 0; i < job->destHeight; i++) {
    const uint8_t* s = job->sourceMask + (size_t)ys[i] * (size_t)job->sourceMaskBytesPerRow;
    uint8_t* d = job->destMask + (size_t)i * (size_t)job->destMaskBytesPerRow;
    for (int32_t j = 0; j < job->destWidth; j++)
      SetMaskBit(d, j, MaskBit(s, job->sourceMaskColumn + xs[j]));
  }
}

static void ScaleAlpha(const zvScaleJob* job, const int32_t* xs, const uint16_t* fxs, const int32_t* ys,
                       const uint16_t* fys) {
  for (int32_t i = 0; i < job->destHeight; i++) {
    int32_t y = ys[i], fy = job->smooth ? fys[i] : 0;
    const uint8_t* s0 = job->sourceAlpha + (size_t)y * (size_t)job->sourceAlphaBytesPerRow;
    // A neighbour outside the source only ever has weight 0 and is not read.
    const uint8_t* s1 = fy ? s0 + job->sourceAlphaBytesPerRow : s0;
    uint8_t* d = job->destAlpha + (size_t)i * (size_t)job->destAlphaBytesPerRow;
    for (int32_t j = 0; j < job->destWidth; j++) {
      int32_t x = xs[j];
      if (!job->smooth) { d[j] = s0[x]; continue; }
      int32_t fx = fxs[j], x1 = fx ? x + 1 : x;
      d[j] = Bilinear(s0[x], s0[x1], s1[x], s1[x1], fx, fy);
    }
  }
}

// ---- Pixels without smoothing --------------------------------------------

template <int BYTES>
static void ScaleRowsPlain(const zvScaleJob* job, const int32_t* xs, const int32_t* ys, int32_t* offsets) {
  const size_t rowBytes = (size_t)job->destWidth * BYTES;
  const int32_t n = job->destWidth;
  for (int32_t j = 0; j < n; j++) offsets[j] = xs[j] * BYTES;
  for (int32_t i = 0; i < job->destHeight; i++) {
    uint8_t* d = job->destPixels + (size_t)i * (size_t)job->destRowPixels * BYTES;
    if (i > 0 && ys[i] == ys[i - 1]) {
      memcpy(d, d - (size_t)job->destRowPixels * BYTES, rowBytes);
      continue;
    }
    const uint8_t* s = job->sourcePixels + (size_t)ys[i] * (size_t)job->sourceRowPixels * BYTES;
    int32_t j = 0;
#if defined(__SSE2__)
    // Whole vectors of gathered pixels, stored at once.
    if constexpr (BYTES == 4) {
      for (; j + 4 <= n; j += 4, d += 16) {
        const int32_t* o = offsets + j;
        uint32_t p[4];
        for (int k = 0; k < 4; k++) memcpy(&p[k], s + o[k], 4);
        _mm_storeu_si128((__m128i*)d, _mm_setr_epi32((int)p[0], (int)p[1], (int)p[2], (int)p[3]));
      }
    } else if constexpr (BYTES == 2) {
      for (; j + 8 <= n; j += 8, d += 16) {
        const int32_t* o = offsets + j;
        uint16_t p[8];
        for (int k = 0; k < 8; k++) memcpy(&p[k], s + o[k], 2);
        _mm_storeu_si128((__m128i*)d, _mm_setr_epi16((short)p[0], (short)p[1], (short)p[2], (short)p[3], (short)p[4],
                                                     (short)p[5], (short)p[6], (short)p[7]));
      }
    }
#endif
    for (; j + 4 <= n; j += 4, d += 4 * BYTES) {
      const int32_t* o = offsets + j;
      memcpy(d, s + o[0], BYTES);
      memcpy(d + BYTES, s + o[1], BYTES);
      memcpy(d + 2 * BYTES, s + o[2], BYTES);
      memcpy(d + 3 * BYTES, s + o[3], BYTES);
    }
    for (; j < n; j++, d += BYTES) memcpy(d, s + offsets[j], BYTES);
  }
}

// ---- Smooth pixels -------------------------------------------------------

// Work memory of one smooth scaling: the two interpolated source rows and
// their row numbers, one output row, and per column the byte offset of its
// neighbour pair and its weight (spread over the lanes of two columns).
struct SmoothRows {
  uint8_t* top;
  uint8_t* bottom;
  int32_t topRow, bottomRow;
  uint8_t* out;
  const int32_t* xs;
  const uint16_t* fxs;
  int32_t* offsets;
#if defined(__SSE2__)
  __m128i* weights;
#endif
  int32_t fast;  // columns from 0 whose pair is read in place as one word
  uint8_t* quads;  // 2-byte pixels: the source row widened to quads
};

// One source row interpolated across: out gets the quads of the n columns.
template <typename P>
static void InterpolateRow(const zvScaleJob* job, const SmoothRows* w, const uint8_t* s, uint8_t* out) {
  constexpr int BYTES = PixelBytes(P{});
  const int32_t n = job->destWidth;
  if (job->sourceWidth == 1) {
    // One column: every destination column is that pixel (its weight is 0).
    uint8_t q[4];
    LoadQuad(P{}, s, q);
    for (int32_t j = 0; j < n; j++) memcpy(out + (size_t)j * 4, q, 4);
    return;
  }
  int32_t j = 0;
#if defined(__SSE2__)
  if constexpr (BYTES == 4) j = ScaleRowAcrossWide(s, w->offsets, (const uint8_t*)w->weights, w->fast, out);
  if constexpr (BYTES == 3) {
    // Eight bytes hold a pixel and the next one (and two more bytes): as
    // 16-bit lanes, the second pixel starts three lanes in.
    const __m128i zero = _mm_setzero_si128();
    auto lanes = [&](const uint8_t* p) { return _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)p), zero); };
    for (; j + 4 <= w->fast; j += 4) {
      const int32_t* o = w->offsets + j;
      __m128i p0 = lanes(s + o[0]), p1 = lanes(s + o[1]), p2 = lanes(s + o[2]), p3 = lanes(s + o[3]);
      __m128i a = LerpLanes(_mm_unpacklo_epi64(p0, p1),
                            _mm_unpacklo_epi64(_mm_srli_si128(p0, 6), _mm_srli_si128(p1, 6)), w->weights[j / 2]);
      __m128i b = LerpLanes(_mm_unpacklo_epi64(p2, p3),
                            _mm_unpacklo_epi64(_mm_srli_si128(p2, 6), _mm_srli_si128(p3, 6)), w->weights[j / 2 + 1]);
      _mm_storeu_si128((__m128i*)(out + (size_t)j * 4), _mm_packus_epi16(a, b));
    }
  }
  for (; j + 4 <= w->fast; j += 4) {
    const int32_t* o = w->offsets + j;
    __m128i a = LerpPairs(_mm_cvtsi64_si128((long long)PairAt<P>(s + o[0])),
                          _mm_cvtsi64_si128((long long)PairAt<P>(s + o[1])), w->weights[j / 2]);
    __m128i b = LerpPairs(_mm_cvtsi64_si128((long long)PairAt<P>(s + o[2])),
                          _mm_cvtsi64_si128((long long)PairAt<P>(s + o[3])), w->weights[j / 2 + 1]);
    _mm_storeu_si128((__m128i*)(out + (size_t)j * 4), _mm_packus_epi16(a, b));
  }
#endif
  for (; j < n; j++) {
    uint8_t p[8];
    LoadQuad(P{}, s + w->offsets[j], p);
    LoadQuad(P{}, s + w->offsets[j] + BYTES, p + 4);
    for (int k = 0; k < 4; k++) out[j * 4 + k] = (uint8_t)(LerpChannel(p[k], p[4 + k], w->fxs[j]) & 0xFF);
  }
}

// top + (fy * (bottom - top) >> 16) on 16 bytes.
#if defined(__SSE2__)
static inline __m128i Down16(const uint8_t* top, const uint8_t* bottom, __m128i f) {
  const __m128i zero = _mm_setzero_si128();
  __m128i t = _mm_loadu_si128((const __m128i*)top), b = _mm_loadu_si128((const __m128i*)bottom);
  __m128i lo = LerpLanes(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero), f);
  __m128i hi = LerpLanes(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero), f);
  return _mm_packus_epi16(lo, hi);
}

// The 32-bit layout's alpha byte cleared in four words.
template <typename P>
static inline __m128i AlphaClear() {
  uint8_t keep[16];
  for (int k = 0; k < 16; k++) keep[k] = (k & 3) == Pixel32<P::format>::A ? 0 : 0xFF;
  return _mm_loadu_si128((const __m128i*)keep);
}
#endif

// n quads stored as pixels of layout P.
template <typename P>
static void StoreQuadRow(const uint8_t* quads, uint8_t* d, int32_t n) {
  constexpr int BYTES = PixelBytes(P{});
  int32_t j = 0;
  if constexpr (BYTES == 4) {
#if defined(__SSE2__)
    const __m128i keep = AlphaClear<P>();
    for (; j + 4 <= n; j += 4)
      _mm_storeu_si128((__m128i*)(d + (size_t)j * 4), _mm_and_si128(_mm_loadu_si128((const __m128i*)(quads + j * 4)), keep));
#endif
  } else if constexpr (BYTES == 3) {
    // Four bytes at a time; the next pixel overwrites the fourth.
    for (; j + 1 < n; j++) memcpy(d + (size_t)j * 3, quads + (size_t)j * 4, 4);
  } else {
#if defined(__SSE2__)
    for (; j + 8 <= n; j += 8) StoreQuads16x8<P>(quads + (size_t)j * 4, d + (size_t)j * 2);
#endif
  }
  for (; j < n; j++) StoreQuad(P{}, d + (size_t)j * BYTES, quads + (size_t)j * 4);
}

// One destination row from two interpolated source rows.
template <typename P>
static void InterpolateDown(const uint8_t* top, const uint8_t* bottom, int32_t n, uint32_t fy, uint8_t* out,
                            uint8_t* d) {
  constexpr int BYTES = PixelBytes(P{});
  size_t bytes = (size_t)n * 4, k = 0, wide = 0;
#if defined(__SSE2__)
  const __m128i f = _mm_set1_epi16((short)fy);
  if constexpr (BYTES == 4) k = wide = (size_t)ScaleRowDown32Wide(top, bottom, n, fy, Pixel32<P::format>::A, d) * 4;
  if constexpr (BYTES == 2) k = wide = (size_t)ScaleRowDown16Wide(top, bottom, n, fy, P::format, d) * 4;
  if constexpr (BYTES == 4) {
    const __m128i keep = AlphaClear<P>();
    for (; k + 16 <= bytes; k += 16) _mm_storeu_si128((__m128i*)(d + k), _mm_and_si128(Down16(top + k, bottom + k, f), keep));
  } else if constexpr (BYTES == 3) {
    // Four quads to twelve bytes, as two stores of eight that overlap: the
    // next pixels overwrite what lies beyond, so a fifth pixel must follow.
    for (; k + 16 <= bytes && (int32_t)(k / 4) + 5 <= n; k += 16) {
      __m128i r = Down16(top + k, bottom + k, f);
      uint64_t lo = (uint64_t)_mm_cvtsi128_si64(r), hi = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(r, 8));
      uint64_t t0 = (lo & 0xFFFFFF) | (lo >> 32 & 0xFFFFFF) << 24, t1 = (hi & 0xFFFFFF) | (hi >> 32 & 0xFFFFFF) << 24;
      uint8_t* q = d + k / 4 * 3;
      memcpy(q, &t0, 8);
      memcpy(q + 6, &t1, 8);
    }
  } else {
    for (; k + 16 <= bytes; k += 16) _mm_storeu_si128((__m128i*)(out + k), Down16(top + k, bottom + k, f));
  }
#endif
  const size_t done = BYTES == 2 ? wide : k;
  for (; k < bytes; k++) out[k] = (uint8_t)LerpChannel(top[k], bottom[k], (int32_t)fy);
  StoreQuadRow<P>(out + done, d + done / 4 * BYTES, n - (int32_t)(done / 4));
}

// The interpolated source row y, from a cached row when there is one. Rows
// only grow, so the row replaced is never the other one needed next.
template <typename P>
static const uint8_t* RowAt(const zvScaleJob* job, SmoothRows* w, int32_t y) {
  if (w->topRow == y) return w->top;
  if (w->bottomRow == y) return w->bottom;
  uint8_t* buffer = w->top;
  w->top = w->bottom;
  w->topRow = w->bottomRow;
  w->bottom = buffer;
  w->bottomRow = y;
  constexpr int BYTES = PixelBytes(P{});
  const uint8_t* s = job->sourcePixels + (size_t)y * (size_t)job->sourceRowPixels * BYTES;
  if constexpr (BYTES == 2) {
    // Widened once, the row is interpolated as 4-byte pixels (whose quads
    // are their bytes): the same numbers without a table look-up per pair.
    LoadQuadRow16<P>(s, w->quads, job->sourceWidth);
    InterpolateRow<Pixel32<PIXFMT_ARGB32>>(job, w, w->quads, buffer);
  } else {
    InterpolateRow<P>(job, w, s, buffer);
  }
  return buffer;
}

template <typename P>
static void ScaleSmooth(const zvScaleJob* job, SmoothRows* w, const int32_t* ys, const uint16_t* fys) {
  constexpr int BYTES = PixelBytes(P{});
  // 2-byte rows are read as rows of quads.
  constexpr int STEP = BYTES == 2 ? 4 : BYTES;
  for (int32_t j = 0; j < job->destWidth; j++) {
    w->offsets[j] = w->xs[j] * STEP;
    // Eight bytes are read at a 3-byte pixel: they must stay in the row.
    if (BYTES != 3 || w->xs[j] + 3 <= job->sourceRowPixels) w->fast = j + 1;
  }
#if defined(__SSE2__)
  for (int32_t j = 0; j < job->destWidth; j += 2)
    w->weights[j / 2] = PairWeights(w->fxs[j], j + 1 < job->destWidth ? w->fxs[j + 1] : 0);
#endif
  for (int32_t i = 0; i < job->destHeight; i++) {
    uint8_t* d = job->destPixels + (size_t)i * (size_t)job->destRowPixels * BYTES;
    const uint8_t* top = RowAt<P>(job, w, ys[i]);
    if (fys[i] == 0) {
      StoreQuadRow<P>(top, d, job->destWidth);
      continue;
    }
    const uint8_t* bottom = RowAt<P>(job, w, ys[i] + 1);
    top = RowAt<P>(job, w, ys[i]);
    InterpolateDown<P>(top, bottom, job->destWidth, fys[i], w->out, d);
  }
}

static void DispatchSmooth(const zvScaleJob* job, SmoothRows* w, const int32_t* ys, const uint16_t* fys) {
  auto run = [&](auto p) { ScaleSmooth<decltype(p)>(job, w, ys, fys); };
  switch (job->bytesPerPixel) {
    case 4: Dispatch32(job->format, run); break;
    case 3: Dispatch24(job->format, run); break;
    case 2: Dispatch16(job->format, run); break;
    default: break;
  }
}

void ScalePixels(const zvScaleJob* job) {
  int32_t dw = job->destWidth, dh = job->destHeight, sw = job->sourceWidth, sh = job->sourceHeight;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !job->xTable || !job->yTable) return;
  // No bitmap is larger; beyond that the 16.16 steps would not fit.
  if (dw > ZV_BITMAP_MAX_SIDE || dh > ZV_BITMAP_MAX_SIDE || sw > ZV_BITMAP_MAX_SIDE || sh > ZV_BITMAP_MAX_SIDE) return;
  bool smooth = job->smooth != 0;
  BuildScaleTable(job->xTable, dw, ScaleStep(smooth ? sw - 1 : sw, dw));
  BuildScaleTable(job->yTable, dh, ScaleStep(smooth ? sh - 1 : sh, dh));

  // Positions and fractions of the columns and rows, then the work of the
  // smooth pass (weights, offsets, rows), in one block.
  size_t positions = ((size_t)dw + (size_t)dh) * (sizeof(int32_t) + sizeof(uint16_t)) + 2;
  positions = (positions + 15) & ~(size_t)15;
  size_t rows = smooth ? ((size_t)dw / 2 + 1) * 16 + (size_t)dw * 4 * 4 + 16 : (size_t)dw * 4;
  size_t quads = smooth && job->bytesPerPixel == 2 ? (size_t)sw * 4 + 16 : 0;
  uint8_t* block = (uint8_t*)malloc(positions + rows + quads);
  if (!block) return;
  int32_t* xs = (int32_t*)block;
  int32_t* ys = xs + dw;
  uint16_t* fxs = (uint16_t*)(ys + dh);
  uint16_t* fys = fxs + dw;
  uint8_t* work = block + positions;
  WalkTable(job->xTable, dw, xs, fxs);
  WalkTable(job->yTable, dh, ys, fys);
  // The part of the destination that is written.
  zvScaleJob part = *job;
  if (job->visibleWidth > 0 && job->visibleWidth < dw) part.destWidth = job->visibleWidth;
  if (job->visibleHeight > 0 && job->visibleHeight < dh) part.destHeight = job->visibleHeight;
  job = &part;

  if (job->sourcePixels && job->destPixels) {
    if (smooth) {
      size_t row = (size_t)dw * 4;
      SmoothRows w = {};
      w.top = work;
      w.bottom = work + row;
      w.topRow = w.bottomRow = -1;
      w.out = work + 2 * row;
      w.xs = xs;
      w.fxs = fxs;
      w.offsets = (int32_t*)(work + 3 * row);
#if defined(__SSE2__)
      w.weights = (__m128i*)(work + 4 * row + 16);
#endif
      w.quads = quads ? work + rows : nullptr;
      DispatchSmooth(job, &w, ys, fys);
    } else {
      switch (job->bytesPerPixel) {
        case 4: ScaleRowsPlain<4>(job, xs, ys, (int32_t*)work); break;
        case 3: ScaleRowsPlain<3>(job, xs, ys, (int32_t*)work); break;
        case 2: ScaleRowsPlain<2>(job, xs, ys, (int32_t*)work); break;
        default: break;
      }
    }
  }
  if (job->sourceMask) {
    if (job->destMask) ScaleMask(job, xs, ys);
  } else if (job->sourceAlpha && job->destAlpha) {
    ScaleAlpha(job, xs, fxs, ys, fys);
  }
  free(block);
}
