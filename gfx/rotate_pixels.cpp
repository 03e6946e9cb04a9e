// Rotation (and scaling by the steps' length) of locked pixels with their
// mask and alpha channel, by inverse mapping in 16.16 fixed point.
//
// Along a destination row the source position moves by a constant step, so
// the pixels that are drawn form one run, and so do the pixels whose four
// neighbours all lie inside the source. Each row is split into those runs:
// the inner run reads its neighbours without clamping, the two ends clamp.
// Positions are 64-bit: on large pictures they exceed 32 bits.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gfx/bitmap.h"
#include "gfx/geometry.h"
#include "gfx/pixel_quad.h"
#include "gfx/plane.h"

// Floor and ceiling of a / b for b > 0.
static int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
static int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// A run [first, last] of a row narrowed to the i with lo <= v0 + step * i <= hi.
struct Run {
  int64_t first, last;
};

static void Narrow(Run* r, int64_t v0, int64_t step, int64_t lo, int64_t hi) {
  if (step == 0) {
    if (v0 < lo || v0 > hi) r->last = r->first - 1;
    return;
  }
  int64_t a, b;
  if (step > 0) { a = CeilDiv(lo - v0, step); b = FloorDiv(hi - v0, step); }
  else { a = CeilDiv(v0 - hi, -step); b = FloorDiv(v0 - lo, -step); }
  if (a > r->first) r->first = a;
  if (b < r->last) r->last = b;
}

struct RowStart {
  int64_t x, y;  // source position of column 0 in 16.16
  int64_t c, s;  // steps along the row
};

static RowStart StartOfRow(const zvRotateJob* job, int32_t t) {
  int64_t m = job->destWidth / 2, l = job->destHeight / 2, c = job->cosineStep, s = job->sineStep;
  RowStart r;
  r.x = ((int64_t)job->sourceWidth - job->destWidth) * 32768 + m * 65536 - c * m + s * (l - t);
  r.y = ((int64_t)job->sourceHeight - job->destHeight) * 32768 + l * 65536 - s * m - c * (l - t);
  r.c = c;
  r.s = s;
  return r;
}

// The columns first .. last whose position lies in [lo, xhi] x [lo, yhi].
static Run RunInside(const RowStart& r, int64_t first, int64_t last, int64_t lo, int64_t xhi, int64_t yhi) {
  Run run = {first, last};
  Narrow(&run, r.x, r.c, lo, xhi);
  Narrow(&run, r.y, r.s, lo, yhi);
  return run;
}

// The destination is worked in strips of this many columns, so that the
// source lines one strip reads stay in the cache from one row to the next.
enum { kStripColumns = 64, kPrefetchRows = 6 };

static inline int32_t Clamp(int64_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : (int32_t)v; }

// ---- Interpolated pixels -------------------------------------------------

// Source pixels are read in layout S and written in layout P (a 2-byte
// source may come as a picture of quads, read as 4-byte pixels).
template <typename S, typename P>
static void InterpolatedRun(const zvRotateJob* job, const RowStart& r, int64_t first, int64_t last, uint8_t* d) {
  constexpr int BYTES = PixelBytes(S{}), OUT = PixelBytes(P{});
  const size_t stride = (size_t)job->sourceRowPixels * BYTES;
  int64_t x = r.x + r.c * first, y = r.y + r.s * first;
  int64_t i = first;
  auto source = [&](int64_t px, int64_t py) {
    return job->sourcePixels + (size_t)(py >> 16) * stride + (size_t)(px >> 16) * BYTES;
  };
  // The lines this column reads some rows further down the strip, asked for
  // ahead: along a turned row the source moves across lines, which the
  // hardware does not foresee.
  const int64_t aheadX = -r.s * kPrefetchRows, aheadY = r.c * kPrefetchRows;
  const uintptr_t base = (uintptr_t)job->sourcePixels;
  const int64_t lastLine = (int64_t)job->sourceHeight - 1;
#if defined(__SSE2__)
  for (; i + 1 <= last; i += 2) {
    int64_t x1 = x + r.c, y1 = y + r.s;
    int64_t py = std::clamp<int64_t>((y + aheadY) >> 16, 0, lastLine), px = std::max<int64_t>((x + aheadX) >> 16, 0);
    __builtin_prefetch((const void*)(base + (uintptr_t)py * stride + (uintptr_t)px * BYTES));
    const uint8_t* a = source(x, y);
    const uint8_t* b = source(x1, y1);
    __m128i fx = PairWeights((uint32_t)(x & 0xFFFF), (uint32_t)(x1 & 0xFFFF));
    __m128i fy = PairWeights((uint32_t)(y & 0xFFFF), (uint32_t)(y1 & 0xFFFF));
    __m128i top = LerpPairs(_mm_cvtsi64_si128((long long)PairAt<S>(a)), _mm_cvtsi64_si128((long long)PairAt<S>(b)), fx);
    __m128i bottom = LerpPairs(_mm_cvtsi64_si128((long long)PairAt<S>(a + stride)),
                               _mm_cvtsi64_si128((long long)PairAt<S>(b + stride)), fx);
    __m128i v = _mm_packus_epi16(LerpLanes(top, bottom, fy), top);
    if constexpr (OUT == 2) {
      // Both words at once from the two quads.
      __m128i words = QuadWords16<P>(v);
      P::StoreWord(d + (size_t)i * 2, (uint32_t)_mm_cvtsi128_si32(words));
      P::StoreWord(d + (size_t)(i + 1) * 2, (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(words, 4)));
    } else {
      uint8_t q[8];
      _mm_storel_epi64((__m128i*)q, v);
      StoreQuad(P{}, d + (size_t)i * OUT, q);
      StoreQuad(P{}, d + (size_t)(i + 1) * OUT, q + 4);
    }
    x = x1 + r.c;
    y = y1 + r.s;
  }
#endif
  for (; i <= last; i++, x += r.c, y += r.s) {
    const uint8_t* a = source(x, y);
    uint64_t t = PairAt<S>(a), b = PairAt<S>(a + stride);
    uint8_t p[16], q[4];
    memcpy(p, &t, 8);
    memcpy(p + 8, &b, 8);
    BilinearQuad(p, p + 4, p + 8, p + 12, (int32_t)(x & 0xFFFF), (int32_t)(y & 0xFFFF), q);
    StoreQuad(P{}, d + (size_t)i * OUT, q);
  }
}

// Pixels near the edges: the neighbours clamped into the source.
template <typename S, typename P>
static void ClampedRun(const zvRotateJob* job, const RowStart& r, int64_t first, int64_t last, uint8_t* d) {
  constexpr int BYTES = PixelBytes(S{}), OUT = PixelBytes(P{});
  int32_t wmax = job->sourceWidth - 1, hmax = job->sourceHeight - 1;
  int64_t x = r.x + r.c * first, y = r.y + r.s * first;
  for (int64_t i = first; i <= last; i++, x += r.c, y += r.s) {
    int64_t e = x >> 16, f = y >> 16;
    int32_t e0 = Clamp(e, wmax), e1 = Clamp(e + 1, wmax), f0 = Clamp(f, hmax), f1 = Clamp(f + 1, hmax);
    const uint8_t* r0 = job->sourcePixels + (size_t)f0 * (size_t)job->sourceRowPixels * BYTES;
    const uint8_t* r1 = job->sourcePixels + (size_t)f1 * (size_t)job->sourceRowPixels * BYTES;
    uint8_t p[16], q[4];
    LoadQuad(S{}, r0 + (size_t)e0 * BYTES, p);
    LoadQuad(S{}, r0 + (size_t)e1 * BYTES, p + 4);
    LoadQuad(S{}, r1 + (size_t)e0 * BYTES, p + 8);
    LoadQuad(S{}, r1 + (size_t)e1 * BYTES, p + 12);
    BilinearQuad(p, p + 4, p + 8, p + 12, (int32_t)(x & 0xFFFF), (int32_t)(y & 0xFFFF), q);
    StoreQuad(P{}, d + (size_t)i * OUT, q);
  }
}

template <typename S, typename P>
static void RotateInterpolated(const zvRotateJob* job) {
  constexpr int BYTES = PixelBytes(S{}), OUT = PixelBytes(P{});
  int32_t sw = job->sourceWidth, sh = job->sourceHeight;
  // Eight bytes are read at (E, F) and (E, F + 1): for 3-byte pixels E + 3
  // must stay within the row.
  int64_t emax = sw - 2;
  if (BYTES == 3 && emax > (int64_t)job->sourceRowPixels - 3) emax = (int64_t)job->sourceRowPixels - 3;
  for (int32_t j0 = 0; j0 < job->destWidth; j0 += kStripColumns)
  for (int32_t t = 0; t < job->destHeight; t++) {
    RowStart r = StartOfRow(job, t);
    uint8_t* d = job->destPixels + (size_t)t * (size_t)job->destRowPixels * OUT;
    int64_t j1 = std::min<int64_t>((int64_t)j0 + kStripColumns, job->destWidth) - 1;
    Run drawn = RunInside(r, j0, j1, -65536, (int64_t)sw * 65536 - 1, (int64_t)sh * 65536 - 1);
    if (drawn.first > drawn.last) continue;
    Run inner = {drawn.first, drawn.last};
    Narrow(&inner, r.x, r.c, 0, emax * 65536 + 65535);
    Narrow(&inner, r.y, r.s, 0, (int64_t)(sh - 2) * 65536 + 65535);
    if (inner.first > inner.last) {
      ClampedRun<S, P>(job, r, drawn.first, drawn.last, d);
      continue;
    }
    ClampedRun<S, P>(job, r, drawn.first, inner.first - 1, d);
    InterpolatedRun<S, P>(job, r, inner.first, inner.last, d);
    ClampedRun<S, P>(job, r, inner.last + 1, drawn.last, d);
  }
}

// 2-byte sources are first widened to a picture of quads, when the
// destination is not much smaller than the source (the widening reads every
// source pixel once), the picture is not huge (at most 64 MB of quads) and
// the memory is there; the quads give the same
// numbers as reading the pixels themselves, without a table look-up per
// neighbour.
enum : int64_t { kMaxWidenedPixels = 1 << 24 };

template <typename P>
static void RotateInterpolated16(const zvRotateJob* job) {
  int64_t sourcePixels = (int64_t)job->sourceWidth * job->sourceHeight;
  uint8_t* quads = nullptr;
  if ((int64_t)job->destWidth * job->destHeight * 2 >= sourcePixels && sourcePixels <= kMaxWidenedPixels)
    quads = (uint8_t*)malloc((size_t)sourcePixels * 4 + 8);
  if (!quads) {
    RotateInterpolated<P, P>(job);
    return;
  }
  for (int32_t y = 0; y < job->sourceHeight; y++)
    LoadQuadRow16<P>(job->sourcePixels + (size_t)y * (size_t)job->sourceRowPixels * 2,
                     quads + (size_t)y * (size_t)job->sourceWidth * 4, job->sourceWidth);
  zvRotateJob wide = *job;
  wide.sourcePixels = quads;
  wide.sourceRowPixels = job->sourceWidth;
  RotateInterpolated<Pixel32<PIXFMT_ARGB32>, P>(&wide);
  free(quads);
}

// ---- Plain pixels --------------------------------------------------------

template <int BYTES>
static void RotatePlain(const zvRotateJob* job) {
  for (int32_t j0 = 0; j0 < job->destWidth; j0 += kStripColumns)
  for (int32_t t = 0; t < job->destHeight; t++) {
    RowStart r = StartOfRow(job, t);
    int64_t j1 = std::min<int64_t>((int64_t)j0 + kStripColumns, job->destWidth) - 1;
    Run run = RunInside(r, j0, j1, 0, (int64_t)job->sourceWidth * 65536 - 1, (int64_t)job->sourceHeight * 65536 - 1);
    uint8_t* d = job->destPixels + (size_t)t * (size_t)job->destRowPixels * BYTES;
    int64_t x = r.x + r.c * run.first, y = r.y + r.s * run.first;
    for (int64_t i = run.first; i <= run.last; i++, x += r.c, y += r.s)
      memcpy(d + (size_t)i * BYTES,
             job->sourcePixels + ((size_t)(y >> 16) * (size_t)job->sourceRowPixels + (size_t)(x >> 16)) * BYTES, BYTES);
  }
}

// ---- Mask and alpha ------------------------------------------------------

static void RotatePlanes(const zvRotateJob* job, bool interpolate) {
  int32_t wmax = job->sourceWidth - 1, hmax = job->sourceHeight - 1;
  bool mask = job->sourceMask && job->destMask, alpha = job->sourceAlpha && job->destAlpha;
  bool solid = !job->sourceMask && !job->sourceAlpha && job->destMask;
  if (!mask && !alpha && !solid) return;
  int64_t lo = interpolate ? -65536 : 0;
  for (int32_t t = 0; t < job->destHeight; t++) {
    RowStart r = StartOfRow(job, t);
    Run run = RunInside(r, 0, (int64_t)job->destWidth - 1, lo, (int64_t)job->sourceWidth * 65536 - 1,
                        (int64_t)job->sourceHeight * 65536 - 1);
    uint8_t* dm = job->destMask ? job->destMask + (size_t)t * (size_t)job->destMaskBytesPerRow : nullptr;
    uint8_t* da = job->destAlpha ? job->destAlpha + (size_t)t * (size_t)job->destAlphaBytesPerRow : nullptr;
    int64_t x = r.x + r.c * run.first, y = r.y + r.s * run.first;
    for (int64_t i = run.first; i <= run.last; i++, x += r.c, y += r.s) {
      int64_t e = x >> 16, f = y >> 16;
      int32_t e0 = Clamp(e, wmax), f0 = Clamp(f, hmax);
      if (solid) SetMaskBit(dm, (int32_t)i, true);
      if (mask)
        SetMaskBit(dm, (int32_t)i, MaskBit(job->sourceMask + (size_t)f0 * (size_t)job->sourceMaskBytesPerRow, e0));
      if (!alpha) continue;
      const uint8_t* a0 = job->sourceAlpha + (size_t)f0 * (size_t)job->sourceAlphaBytesPerRow;
      if (!interpolate) { da[i] = a0[e0]; continue; }
      int32_t e1 = Clamp(e + 1, wmax), f1 = Clamp(f + 1, hmax);
      const uint8_t* a1 = job->sourceAlpha + (size_t)f1 * (size_t)job->sourceAlphaBytesPerRow;
      da[i] = Bilinear(a0[e0], a0[e1], a1[e0], a1[e1], (int32_t)(x & 0xFFFF), (int32_t)(y & 0xFFFF));
    }
  }
}

void RotatePixels(const zvRotateJob* job) {
  if (job->sourceWidth <= 0 || job->sourceHeight <= 0 || job->destWidth <= 0 || job->destHeight <= 0) return;
  // No bitmap is larger; positions then stay far inside 64 bits.
  if (job->sourceWidth > ZV_BITMAP_MAX_SIDE || job->sourceHeight > ZV_BITMAP_MAX_SIDE ||
      job->destWidth > ZV_BITMAP_MAX_SIDE || job->destHeight > ZV_BITMAP_MAX_SIDE)
    return;
  bool interpolate = job->interpolate != 0;
  if (job->sourcePixels && job->destPixels) {
    auto run = [&](auto p) { RotateInterpolated<decltype(p), decltype(p)>(job); };
    auto run16 = [&](auto p) { RotateInterpolated16<decltype(p)>(job); };
    switch (job->bytesPerPixel) {
      case 4: if (interpolate) Dispatch32(job->format, run); else RotatePlain<4>(job); break;
      case 3: if (interpolate) Dispatch24(job->format, run); else RotatePlain<3>(job); break;
      case 2: if (interpolate) Dispatch16(job->format, run16); else RotatePlain<2>(job); break;
      default: break;
    }
  }
  RotatePlanes(job, interpolate);
}
