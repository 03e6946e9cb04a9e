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

#include "gfx/geometry.h"
#include "gfx/pixel_quad.h"
#include "gfx/plane.h"
#include "gfx/position.h"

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
static void ScaleRowsPlain(const zvScaleJob* job, const int32_t* xs, const int32_t* ys) {
  size_t rowBytes = (size_t)job->destWidth * BYTES;
  for (int32_t i = 0; i < job->destHeight; i++) {
    uint8_t* d = job->destPixels + (size_t)i * (size_t)job->destRowPixels * BYTES;
    if (i > 0 && ys[i] == ys[i - 1]) {
      memcpy(d, d - (size_t)job->destRowPixels * BYTES, rowBytes);
      continue;
    }
    const uint8_t* s = job->sourcePixels + (size_t)ys[i] * (size_t)job->sourceRowPixels * BYTES;
    for (int32_t j = 0; j < job->destWidth; j++) memcpy(d + (size_t)j * BYTES, s + (size_t)xs[j] * BYTES, BYTES);
  }
}

// ---- Smooth pixels -------------------------------------------------------

// Work memory of one smooth scaling: the two interpolated source rows and
// their row numbers, one output row, and the gathered neighbour pairs.
struct SmoothRows {
  uint8_t* top;
  uint8_t* bottom;
  int32_t topRow, bottomRow;
  uint8_t* out;
  uint8_t* pairs;
};

// Neighbour pairs (x, x + 1) of every destination column as two quads.
template <typename P>
static void GatherPairs(const uint8_t* s, const int32_t* xs, const uint16_t* fxs, int32_t n, uint8_t* pairs) {
  constexpr int BYTES = PixelBytes(P{});
  for (int32_t j = 0; j < n; j++, pairs += 8) {
    const uint8_t* p = s + (size_t)xs[j] * BYTES;
    LoadQuad(P{}, p, pairs);
    LoadQuad(P{}, fxs[j] ? p + BYTES : p, pairs + 4);
  }
}

// One source row interpolated across: out gets n quads.
template <typename P>
static void InterpolateRow(const zvScaleJob* job, const uint8_t* s, const int32_t* xs, const uint16_t* fxs,
                           uint8_t* pairs, uint8_t* out) {
  int32_t n = job->destWidth;
  // 4-byte pixels of a source at least 2 wide are read in place: x + 1 is
  // always inside then.
  bool direct = PixelBytes(P{}) == 4 && job->sourceWidth >= 2;
  if (!direct) GatherPairs<P>(s, xs, fxs, n, pairs);
  auto pair = [&](int32_t j) -> const uint8_t* { return direct ? s + (size_t)xs[j] * 4 : pairs + (size_t)j * 8; };
  int32_t j = 0;
#if defined(__SSE2__)
  for (; j + 4 <= n; j += 4) {
    __m128i a = LerpPairs(_mm_loadl_epi64((const __m128i*)pair(j)), _mm_loadl_epi64((const __m128i*)pair(j + 1)),
                          PairWeights(fxs[j], fxs[j + 1]));
    __m128i b = LerpPairs(_mm_loadl_epi64((const __m128i*)pair(j + 2)),
                          _mm_loadl_epi64((const __m128i*)pair(j + 3)), PairWeights(fxs[j + 2], fxs[j + 3]));
    _mm_storeu_si128((__m128i*)(out + (size_t)j * 4), _mm_packus_epi16(a, b));
  }
#endif
  for (; j < n; j++) {
    const uint8_t* p = pair(j);
    for (int k = 0; k < 4; k++) out[j * 4 + k] = (uint8_t)(LerpChannel(p[k], p[4 + k], fxs[j]) & 0xFF);
  }
}

// out = top + (fy * (bottom - top) >> 16) over n quads.
static void InterpolateDown(const uint8_t* top, const uint8_t* bottom, int32_t n, uint32_t fy, uint8_t* out) {
  size_t bytes = (size_t)n * 4, k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), f = _mm_set1_epi16((short)fy);
  for (; k + 16 <= bytes; k += 16) {
    __m128i t = _mm_loadu_si128((const __m128i*)(top + k)), b = _mm_loadu_si128((const __m128i*)(bottom + k));
    __m128i lo = LerpLanes(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero), f);
    __m128i hi = LerpLanes(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero), f);
    _mm_storeu_si128((__m128i*)(out + k), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; k < bytes; k++) out[k] = (uint8_t)LerpChannel(top[k], bottom[k], (int32_t)fy);
}

template <typename P>
static void StoreQuadRow(const uint8_t* quads, uint8_t* d, int32_t n) {
  constexpr int BYTES = PixelBytes(P{});
  int32_t j = 0;
#if defined(__SSE2__)
  if constexpr (BYTES == 4) {
    // The alpha byte of every word becomes 0.
    uint8_t keep[16];
    for (int k = 0; k < 16; k++) keep[k] = (k & 3) == P::A ? 0 : 0xFF;
    const __m128i m = _mm_loadu_si128((const __m128i*)keep);
    for (; j + 4 <= n; j += 4)
      _mm_storeu_si128((__m128i*)(d + (size_t)j * 4), _mm_and_si128(_mm_loadu_si128((const __m128i*)(quads + j * 4)), m));
  }
#endif
  for (; j < n; j++) StoreQuad(P{}, d + (size_t)j * BYTES, quads + (size_t)j * 4);
}

// The interpolated source row y, from a cached row when there is one.
template <typename P>
static const uint8_t* RowAt(const zvScaleJob* job, SmoothRows* w, int32_t y, const int32_t* xs,
                            const uint16_t* fxs) {
  if (w->topRow == y) return w->top;
  if (w->bottomRow == y) return w->bottom;
  // Replace the row that is not the other one needed next (rows only grow).
  uint8_t* buffer = w->top;
  w->top = w->bottom; w->topRow = w->bottomRow;
  w->bottom = buffer; w->bottomRow = y;
  constexpr int BYTES = PixelBytes(P{});
  InterpolateRow<P>(job, job->sourcePixels + (size_t)y * (size_t)job->sourceRowPixels * BYTES, xs, fxs, w->pairs,
                    buffer);
  return buffer;
}

template <typename P>
static void ScaleRowsSmooth(const zvScaleJob* job, SmoothRows* w, const int32_t* xs, const uint16_t* fxs,
                            const int32_t* ys, const uint16_t* fys) {
  constexpr int BYTES = PixelBytes(P{});
  for (int32_t i = 0; i < job->destHeight; i++) {
    uint8_t* d = job->destPixels + (size_t)i * (size_t)job->destRowPixels * BYTES;
    const uint8_t* top = RowAt<P>(job, w, ys[i], xs, fxs);
    if (fys[i] == 0) {
      StoreQuadRow<P>(top, d, job->destWidth);
      continue;
    }
    const uint8_t* bottom = RowAt<P>(job, w, ys[i] + 1, xs, fxs);
    top = RowAt<P>(job, w, ys[i], xs, fxs);
    InterpolateDown(top, bottom, job->destWidth, fys[i], w->out);
    StoreQuadRow<P>(w->out, d, job->destWidth);
  }
}

template <typename P>
static void ScaleSmooth(const zvScaleJob* job, uint8_t* work, const int32_t* xs, const uint16_t* fxs,
                        const int32_t* ys, const uint16_t* fys) {
  size_t row = (size_t)job->destWidth * 4;
  SmoothRows w = {work, work + row, -1, -1, work + 2 * row, work + 3 * row};
  ScaleRowsSmooth<P>(job, &w, xs, fxs, ys, fys);
}

static void DispatchSmooth(const zvScaleJob* job, uint8_t* work, const int32_t* xs, const uint16_t* fxs,
                           const int32_t* ys, const uint16_t* fys) {
  auto run = [&](auto p) { ScaleSmooth<decltype(p)>(job, work, xs, fxs, ys, fys); };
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
  bool smooth = job->smooth != 0;
  BuildScaleTable(job->xTable, dw, ScaleStep(smooth ? sw - 1 : sw, dw));
  BuildScaleTable(job->yTable, dh, ScaleStep(smooth ? sh - 1 : sh, dh));

  // Positions and fractions of the columns and rows, then the work rows of
  // the smooth pass, in one block.
  size_t positions = ((size_t)dw + (size_t)dh) * (sizeof(int32_t) + sizeof(uint16_t));
  size_t rows = smooth ? (size_t)dw * 4 * 5 + 16 : 0;
  uint8_t* block = (uint8_t*)malloc(positions + rows + 16);
  if (!block) return;
  int32_t* xs = (int32_t*)block;
  int32_t* ys = xs + dw;
  uint16_t* fxs = (uint16_t*)(ys + dh);
  uint16_t* fys = fxs + dw;
  uint8_t* work = block + positions + 16 - (positions & 15);
  WalkTable(job->xTable, dw, xs, fxs);
  WalkTable(job->yTable, dh, ys, fys);
  // The part of the destination that is written.
  zvScaleJob part = *job;
  if (job->visibleWidth > 0 && job->visibleWidth < dw) part.destWidth = job->visibleWidth;
  if (job->visibleHeight > 0 && job->visibleHeight < dh) part.destHeight = job->visibleHeight;
  job = &part;

  if (job->sourcePixels && job->destPixels) {
    if (smooth) {
      DispatchSmooth(job, work, xs, fxs, ys, fys);
    } else {
      switch (job->bytesPerPixel) {
        case 4: ScaleRowsPlain<4>(job, xs, ys); break;
        case 3: ScaleRowsPlain<3>(job, xs, ys); break;
        case 2: ScaleRowsPlain<2>(job, xs, ys); break;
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
