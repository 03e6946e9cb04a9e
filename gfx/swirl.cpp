// The swirl: the picture turned about its centre, by an angle that falls off
// with the distance, blended from the old picture toward the new one.
//
// The falloff of a pixel depends only on its whole distance from the centre.
// When the effect keeps the distances (the job's optional distance table,
// filled by BuildSwirlTables beside the falloff), a frame works out the turn
// once per distance, from the same falloff value that BuildSwirlTables
// stores for that distance, and reads two bytes per pixel instead of an
// eight-byte falloff: the pixels are the same either way.
//
// The output is drawn in blocks. For each row of a block the source
// positions are worked out first, then both pictures are gathered there and
// blended (on wide vectors where the processor has them, else through a
// work row and the blend members).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "gfx/bitmap.h"
#include "gfx/colour_ops.h"
#include "gfx/cpu_level.h"
#include "gfx/gather_row.h"
#include "gfx/tables.h"
#include "gfx/transition_pixels.h"
#include "gfx/wide_rows.h"

// The falloff of whole distance d in a picture whose larger side is size.
static inline double SwirlFalloff(int32_t d, double size) {
  double k = 1.0 - d / size;
  return k * k;
}

// floor(sqrt(u * u + v * v)) for v = 0 .. count - 1, following the root up
// as v grows.
static void DistanceRun(int64_t u, int32_t count, uint16_t* out) {
  int64_t d = u < 0 ? -u : u, uu = u * u;
  for (int32_t v = 0; v < count; v++) {
    const int64_t s = uu + (int64_t)v * v;
    while ((d + 1) * (d + 1) <= s) d++;
    out[v] = (uint16_t)d;
  }
}

void BuildSwirlTables(zvSwirlJob* job) {
  int32_t w = job->width, h = job->height;
  if (job->sine && job->cosine)
    for (int32_t n = 0; n < ZV_SWIRL_STEPS; n++) {
      job->sine[n] = std::sin(0.01 * n);
      job->cosine[n] = std::cos(0.01 * n);
    }
  if (!BitmapSizeAllowed(w, h) || (!job->falloff && !job->distances)) return;
  if (job->distances && job->distanceRows > 0 && job->distanceRows < h / 2 + 1) return;
  // Distances depend on |u| and |v| alone: one run per row, read outward
  // from the centre column; the rows below the centre repeat those above.
  const int32_t cw = w / 2, ch = h / 2, reach = (cw > w - 1 - cw ? cw : w - 1 - cw) + 1;
  uint16_t* run = (uint16_t*)malloc((size_t)reach * sizeof(uint16_t) + (size_t)w * sizeof(uint16_t));
  if (!run) return;
  uint16_t* spare = run + reach;
  const double size = w > h ? w : h;
  const int32_t held = job->distanceRows > 0 && job->distanceRows < h ? job->distanceRows : h;
  for (int32_t i = 0; i < h; i++) {
    if (!job->falloff && i >= held) break;
    uint16_t* row = job->distances && i < held ? job->distances + (size_t)i * (size_t)w : spare;
    if (job->distances && i > ch) {
      memcpy(row, job->distances + (size_t)(2 * ch - i) * (size_t)w, (size_t)w * sizeof(uint16_t));
    } else {
      DistanceRun(i - ch, reach, run);
      for (int32_t j = 0; j < w; j++) row[j] = run[j < cw ? cw - j : j - cw];
    }
    if (job->falloff)
      for (int32_t j = 0; j < w; j++) job->falloff[(size_t)i * (size_t)w + j] = SwirlFalloff(row[j], size);
  }
  free(run);
}

void BuildSwirlDistanceRows(const zvSwirlJob* job, int32_t firstRow, int32_t rows) {
  const int32_t w = job->width, h = job->height;
  if (!job->distances || !BitmapSizeAllowed(w, h) || firstRow < 0) return;
  if (job->distanceRows > 0 && job->distanceRows < h / 2 + 1) return;
  const int32_t cw = w / 2, ch = h / 2, reach = (cw > w - 1 - cw ? cw : w - 1 - cw) + 1;
  const int32_t held = job->distanceRows > 0 && job->distanceRows < h ? job->distanceRows : h;
  uint16_t* run = (uint16_t*)malloc((size_t)reach * sizeof(uint16_t));
  if (!run) return;
  for (int32_t i = firstRow; i < firstRow + rows && i < held; i++) {
    uint16_t* row = job->distances + (size_t)i * (size_t)w;
    // A row below the centre has the distances of its mirror above.
    DistanceRun((i > ch ? 2 * ch - i : i) - ch, reach, run);
    for (int32_t j = 0; j < w; j++) row[j] = run[j < cw ? cw - j : j - cw];
  }
  free(run);
}

// v mod m in 0 .. m - 1; v mostly lies within a few m of the range.
static inline int64_t Wrap(int64_t v, int64_t m) {
  if (v < 0) v += m;
  if (v >= m) v -= m;
  if (v >= m) v -= m;
  if (v >= 0 && v < m) return v;
  v %= m;
  return v < 0 ? v + m : v;
}

// trunc(d) for the coordinates, which stay far inside 64 bits.
static inline int64_t Truncate(double d) { return d > -4e18 && d < 4e18 ? (int64_t)d : 0; }

// The table step of a turn: trunc(r * falloff / 0.01) - 1 in 0 .. 629.
// Multiplying by 100 gives the same integer part unless the quotient lies
// within a rounding step of a whole number; only then is it divided.
int32_t SwirlTurnStep(double r, double falloff) {
  double a = r * falloff, q = a * 100.0;
  if (!(q > -1e9 && q < 1e9)) return q > 0 ? ZV_SWIRL_STEPS - 1 : 0;
  int64_t t = (int64_t)q;
  double frac = std::fabs(q - (double)t);
  if (frac < 1e-9 || frac > 1 - 1e-9) t = (int64_t)(a / 0.01);
  t -= 1;
  return t < 0 ? 0 : t > ZV_SWIRL_STEPS - 1 ? ZV_SWIRL_STEPS - 1 : (int32_t)t;
}

// The turn of every whole distance in one frame: its sine and cosine, in
// pairs.
struct SwirlTurns {
  double* pairs;
  int32_t last;  // the largest distance in the table
};

// C's remainder of v by m, of the sign of v.
static inline int64_t Remainder(int64_t v, int64_t m) { return v >= 0 ? Wrap(v, m) : -Wrap(-v, m); }

// Where pixel j of a row, turned by (sn, cs), reads both pictures, as byte
// offsets: the index new row pixels x (y' % height) + (x' % width), with
// remainders of the sign of x' and y', at least 0 and at most each
// picture's last pixel (its last row's last pixel in the picture's own
// rows). A position turned below 0, which a picture far wider than high (or
// the reverse) gives, reads from the row before or the first pixel; the
// old picture is read at the same index whatever its rows.
static inline zvGatherOffsets SwirlSource(const zvSwirlJob* job, double sn, double cs, double u, int32_t j,
                                          int32_t bytes) {
  const int32_t w = job->width, h = job->height;
  const double v = j - w / 2;
  const int64_t x = Truncate(cs * v - sn * u) + w + w / 2, y = Truncate(sn * v + cs * u) + h + h / 2;
  int64_t at = (int64_t)job->newRowPixels * Remainder(y, h) + Remainder(x, w);
  if (at < 0) at = 0;
  const int64_t newLast = (int64_t)job->newRowPixels * (h - 1) + w - 1;
  const int64_t oldLast = (int64_t)job->oldRowPixels * (h - 1) + w - 1;
  return {(at < newLast ? at : newLast) * bytes, (at < oldLast ? at : oldLast) * bytes};
}

// Whether every turned position stays at or above 0 and both pictures have
// rows of one length: the index is then the wrapped position's, which the
// paths below work out (SwirlPosition and the wide and mirrored offsets). A
// turned position lies less than the largest distance + 2 from the centre.
static bool SwirlWrapsPositions(const zvSwirlJob* job, int32_t last) {
  const int64_t w = job->width, h = job->height, reach = (int64_t)last + 2;
  return job->newRowPixels == job->oldRowPixels && reach <= w + w / 2 && reach <= h + h / 2;
}

// The wrapped source position of pixel j of a row, turned by (sn, cs): the
// index's position where SwirlWrapsPositions holds.
static inline void SwirlPosition(const zvSwirlJob* job, double sn, double cs, double u, int32_t j, int64_t* x,
                                 int64_t* y) {
  const int32_t w = job->width, h = job->height;
  const double v = j - w / 2;
  *x = Wrap(Truncate(cs * v - sn * u) + w + w / 2, w);
  *y = Wrap(Truncate(sn * v + cs * u) + h + h / 2, h);
}

// The turn of a pixel from the distance table.
static inline void TurnOfDistance(const SwirlTurns* turns, uint16_t distance, double* sn, double* cs) {
  int32_t d = distance < turns->last ? distance : turns->last;
  *sn = turns->pairs[2 * d];
  *cs = turns->pairs[2 * d + 1];
}

// Where pixels j0 .. j0 + n - 1 of row i come from, as byte offsets into
// both pictures: with wraps (SwirlWrapsPositions), the wrapped positions,
// which give the index more cheaply.
static void SwirlOffsets(const zvSwirlJob* job, const SwirlTurns* turns, bool wraps, double r, int32_t i, int32_t j0,
                         int32_t n, int32_t bytes, zvGatherOffsets* from) {
  const int32_t w = job->width, h = job->height;
  const int64_t stride = (int64_t)job->newRowPixels * bytes;
  const double u = i - h / 2;
  const double* falloff = job->falloff + (size_t)i * (size_t)w;
  const uint16_t* distances = turns ? SwirlDistanceRow(job, i) : nullptr;
  double lastFalloff = NAN, sn = 0, cs = 1;
  for (int32_t k = 0; k < n; k++) {
    const int32_t j = j0 + k;
    if (turns) {
      TurnOfDistance(turns, distances[j], &sn, &cs);
    } else if (falloff[j] != lastFalloff) {
      // Neighbours mostly share their falloff, and with it the turn.
      lastFalloff = falloff[j];
      int32_t t = SwirlTurnStep(r, lastFalloff);
      sn = job->sine[t];
      cs = job->cosine[t];
    }
    if (wraps) {
      int64_t x, y;
      SwirlPosition(job, sn, cs, u, j, &x, &y);
      from[k] = {y * stride + x * bytes, y * stride + x * bytes};
    } else {
      from[k] = SwirlSource(job, sn, cs, u, j, bytes);
    }
  }
}

// The same from the distance table as 32-bit offsets, eight at a time where
// the wide path can, the groups it leaves one at a time. Without oldOffsets
// only the new picture's are worked out (both pictures have the same rows).
static void SwirlOffsets32(const zvSwirlJob* job, const SwirlTurns* turns, int32_t i, int32_t j0, int32_t n,
                           int32_t bytes, int32_t* newOffsets, int32_t* oldOffsets) {
  const int32_t h = job->height;
  const int32_t ns = job->newRowPixels * bytes, os = job->oldRowPixels * bytes;
  const double u = i - h / 2;
  const uint16_t* distances = SwirlDistanceRow(job, i);
  for (int32_t k = 0; k < n;) {
    k += SwirlOffsetsWide(job, turns->pairs, turns->last, i, j0 + k, n - k, bytes, newOffsets + k,
                          oldOffsets ? oldOffsets + k : nullptr);
    for (int32_t stop = k + 4 < n ? k + 4 : n; k < stop; k++) {
      double sn, cs;
      int64_t x, y;
      TurnOfDistance(turns, distances[j0 + k], &sn, &cs);
      SwirlPosition(job, sn, cs, u, j0 + k, &x, &y);
      newOffsets[k] = (int32_t)(y * ns + x * bytes);
      if (oldOffsets) oldOffsets[k] = (int32_t)(y * os + x * bytes);
    }
  }
}

// The largest whole distance of a pixel from the centre.
static int32_t LargestDistance(const zvSwirlJob* job) {
  const int64_t w = job->width, h = job->height;
  const int64_t u = h - 1 - h / 2 > h / 2 ? h - 1 - h / 2 : h / 2, v = w - 1 - w / 2 > w / 2 ? w - 1 - w / 2 : w / 2;
  return IntSqrt((int32_t)(u * u + v * v));
}

// The turns of one frame for distances 0 .. the largest in the picture, or
// false without memory.
static bool BuildSwirlTurns(const zvSwirlJob* job, double r, SwirlTurns* turns) {
  const int64_t w = job->width, h = job->height;
  turns->last = LargestDistance(job);
  turns->pairs = (double*)malloc(((size_t)turns->last + 1) * 2 * sizeof(double));
  if (!turns->pairs) return false;
  const double size = (double)(w > h ? w : h);
  for (int32_t d = 0; d <= turns->last; d++) {
    int32_t t = SwirlTurnStep(r, SwirlFalloff(d, size));
    turns->pairs[2 * d] = job->sine[t];
    turns->pairs[2 * d + 1] = job->cosine[t];
  }
  return true;
}

// The output is worked in blocks of rows and columns: the source pixels
// that one block reads lie close together (the turn moves neighbours
// together), so they stay in the cache while the block is drawn. While one
// row of a block is drawn, the next one's reads are asked for.
enum { kSwirlBandRows = 32, kSwirlBlockColumns = 64 };

// Output rows first .. end - 1, drawn into out, which holds row first at its
// start.
struct SwirlRows {
  int32_t first, end;
  uint8_t* out;
};

static inline uint8_t* OutRow(const zvSwirlJob* job, const SwirlRows* rows, int32_t i, int32_t bytes) {
  return rows->out + (size_t)(i - rows->first) * (size_t)job->outRowPixels * (size_t)bytes;
}

template <int BYTES>
static void RenderSwirlBlocks(const zvSwirlJob* job, const SwirlRows* rows, const SwirlTurns* turns, bool wraps,
                              double r, int32_t level, void (*blend)(const zvBlendJob*)) {
  const int32_t w = job->width;
  // From the falloff alone, whole rows: the falloff table is then read in
  // order, and its reading costs more than the scattered pixels.
  const int32_t columns = turns ? kSwirlBlockColumns : w;
  zvGatherOffsets* from = (zvGatherOffsets*)malloc((size_t)columns * (2 * sizeof(zvGatherOffsets) + BYTES));
  if (!from) return;
  zvGatherOffsets* next = from + columns;
  uint8_t* work = (uint8_t*)(next + columns);
  for (int32_t i0 = rows->first; i0 < rows->end; i0 += kSwirlBandRows)
    for (int32_t j0 = 0; j0 < w; j0 += columns) {
      const int32_t n = w - j0 < columns ? w - j0 : columns;
      const int32_t i1 = rows->end < i0 + kSwirlBandRows ? rows->end : i0 + kSwirlBandRows;
      SwirlOffsets(job, turns, wraps, r, i0, j0, n, BYTES, next);
      PrefetchRow(job->newPixels, job->oldPixels, next, n);
      for (int32_t i = i0; i < i1; i++) {
        zvGatherOffsets* row = next;
        next = from;
        from = row;
        if (i + 1 < i1) {
          SwirlOffsets(job, turns, wraps, r, i + 1, j0, n, BYTES, next);
          PrefetchRow(job->newPixels, job->oldPixels, next, n);
        }
        uint8_t* out = OutRow(job, rows, i, BYTES) + (size_t)j0 * BYTES;
        GatherRow<BYTES>(job->newPixels, job->oldPixels, from, n, out, work);
        zvBlendJob mix = {work, out, nullptr, 0, n, 1, 255 - level, n, n, 0, job->format};
        blend(&mix);
      }
    }
  free(from < next ? from : next);
}

// The same with 32-bit offsets from the distance table, the pixels gathered
// and blended on wide vectors; false when the offsets do not fit.
template <int BYTES>
static bool RenderSwirlBlocksWide(const zvSwirlJob* job, const SwirlRows* rows, const SwirlTurns* turns,
                                  int32_t level, void (*blend)(const zvBlendJob*)) {
  const int32_t w = job->width, h = job->height;
  const int32_t newLast = LastGatherOffset(w, h, job->newRowPixels, BYTES);
  const int32_t oldLast = LastGatherOffset(w, h, job->oldRowPixels, BYTES);
  if (CpuLevel() < ZV_CPU_AVX2 || newLast < 0 || oldLast < 0) return false;
  enum { kRow = kSwirlBlockColumns };
  int32_t* offsets = (int32_t*)malloc((size_t)kRow * (4 * sizeof(int32_t) + BYTES));
  if (!offsets) return false;
  int32_t *no = offsets, *oo = offsets + kRow, *nextNo = offsets + 2 * kRow, *nextOo = offsets + 3 * kRow;
  uint8_t* work = (uint8_t*)(offsets + 4 * kRow);
  // Pictures with the same rows share their offsets.
  const bool shared = job->newRowPixels == job->oldRowPixels;
  for (int32_t i0 = rows->first; i0 < rows->end; i0 += kSwirlBandRows)
    for (int32_t j0 = 0; j0 < w; j0 += kSwirlBlockColumns) {
      const int32_t n = w - j0 < kSwirlBlockColumns ? w - j0 : kSwirlBlockColumns;
      const int32_t i1 = rows->end < i0 + kSwirlBandRows ? rows->end : i0 + kSwirlBandRows;
      SwirlOffsets32(job, turns, i0, j0, n, BYTES, nextNo, shared ? nullptr : nextOo);
      for (int32_t i = i0; i < i1; i++) {
        std::swap(no, nextNo);
        std::swap(oo, nextOo);
        if (i + 1 < i1) {
          SwirlOffsets32(job, turns, i + 1, j0, n, BYTES, nextNo, shared ? nullptr : nextOo);
          // Every other pixel: neighbours mostly share a line.
          const int32_t* nextOld = shared ? nextNo : nextOo;
          for (int32_t k = 0; k < n; k += 2) {
            __builtin_prefetch(job->newPixels + nextNo[k]);
            __builtin_prefetch(job->oldPixels + nextOld[k]);
          }
        }
        uint8_t* out = OutRow(job, rows, i, BYTES) + (size_t)j0 * BYTES;
        GatherBlendRow<BYTES>(job->newPixels, job->oldPixels, no, shared ? no : oo, n, level, job->format, newLast,
                              oldLast, blend, out, work);
      }
    }
  free(offsets);
  return true;
}

// Pictures with rows of one length: each pixel of the upper
// rows (top, which ends at the centre row or above) is turned together with
// its mirror through the centre (its turned position with both signs
// changed), so that half the positions are worked out. The mirror's row is
// drawn right to left from the same offsets, into the mirror rows.
template <int BYTES>
static bool RenderSwirlMirrored(const zvSwirlJob* job, const SwirlRows* top, const SwirlRows* mirrors,
                                const SwirlTurns* turns, int32_t level, void (*blend)(const zvBlendJob*)) {
  const int32_t w = job->width, h = job->height, cw = w / 2, ch = h / 2;
  const int32_t last = LastGatherOffset(w, h, job->newRowPixels, BYTES);
  if (job->newRowPixels != job->oldRowPixels || last < 0 ||
      LastGatherOffset(w, h, job->oldRowPixels, BYTES) < 0)
    return false;
  enum { kRow = kSwirlBlockColumns };
  // Two rows of offsets: the next row's are worked out and their pixels
  // asked for while the current row is drawn.
  int32_t direct[2][kRow], mirror[2][kRow];
  uint8_t work[kRow * BYTES];
  const int64_t stride = (int64_t)job->newRowPixels * BYTES;
  // A turned position is no farther from the centre than the pixel, below
  // the largest distance + 1: when that keeps the positions shifted by a side
  // and a half in 0 .. 3 sides - 1, each wraps with two subtractions.
  const int64_t reach = (int64_t)turns->last + 2;
  const bool bounded = reach <= w + cw && w + cw + reach < 3 * (int64_t)w && reach <= h + ch &&
                       h + ch + reach < 3 * (int64_t)h;
  auto row = [&](int32_t i) { return OutRow(job, i <= ch ? top : mirrors, i, BYTES); };
  // Both pictures read at the same offsets, blended into out.
  const bool plain = CpuLevel() == ZV_CPU_BASE;
  auto draw = [&](const int32_t* at, int32_t n, uint8_t* out) {
    const int32_t done = plain ? SwirlGatherBlendPlain(BYTES, job->format, job->newPixels, job->oldPixels, at, n,
                                                       level, out)
                               : 0;
    if (done < n)
      GatherBlendRow<BYTES>(job->newPixels, job->oldPixels, at + done, at + done, n - done, level, job->format, last,
                            last, blend, out + (size_t)done * BYTES, work);
  };
  auto offsets = [&](int32_t i, int32_t j0, int32_t n, int32_t* d, int32_t* m) {
    int32_t k = SwirlMirrorOffsetsWide(job, turns->pairs, turns->last, i, j0, n, BYTES, d, m);
    const double u = i - ch;
    const uint16_t* distances = SwirlDistanceRow(job, i) + j0;
    if (bounded)
      for (; k < n; k++) {
        const double* turn = turns->pairs + 2 * (distances[k] < turns->last ? distances[k] : turns->last);
        const double v = j0 + k - cw;
        const int32_t tx = (int32_t)(turn[1] * v - turn[0] * u), ty = (int32_t)(turn[0] * v + turn[1] * u);
        int32_t x = tx + w + cw, y = ty + h + ch, mx = w + cw - tx, my = h + ch - ty;
        for (int32_t twice = 0; twice < 2; twice++) {
          x -= x >= w ? w : 0;
          y -= y >= h ? h : 0;
          mx -= mx >= w ? w : 0;
          my -= my >= h ? h : 0;
        }
        d[k] = y * (int32_t)stride + x * BYTES;
        m[n - 1 - k] = my * (int32_t)stride + mx * BYTES;
      }
    for (; k < n; k++) {
      double sn, cs;
      TurnOfDistance(turns, SwirlDistanceRow(job, i)[j0 + k], &sn, &cs);
      const double v = j0 + k - cw;
      const int64_t tx = Truncate(cs * v - sn * u), ty = Truncate(sn * v + cs * u);
      d[k] = (int32_t)(Wrap(ty + h + ch, h) * stride + Wrap(tx + w + cw, w) * BYTES);
      m[n - 1 - k] = (int32_t)(Wrap(h + ch - ty, h) * stride + Wrap(w + cw - tx, w) * BYTES);
    }
    for (k = 0; k < n; k += 4) {
      __builtin_prefetch(job->newPixels + d[k]);
      __builtin_prefetch(job->oldPixels + d[k]);
      __builtin_prefetch(job->newPixels + m[k]);
      __builtin_prefetch(job->oldPixels + m[k]);
    }
  };
  for (int32_t i0 = top->first; i0 < top->end; i0 += kSwirlBandRows)
    for (int32_t j0 = 0; j0 < w; j0 += kRow) {
      const int32_t n = w - j0 < kRow ? w - j0 : kRow;
      const int32_t i1 = top->end < i0 + kSwirlBandRows ? top->end : i0 + kSwirlBandRows;
      offsets(i0, j0, n, direct[0], mirror[0]);
      for (int32_t i = i0; i < i1; i++) {
        const int32_t* d = direct[(i - i0) & 1];
        const int32_t* m = mirror[(i - i0) & 1];
        if (i + 1 < i1) offsets(i + 1, j0, n, direct[(i + 1 - i0) & 1], mirror[(i + 1 - i0) & 1]);
        draw(d, n, row(i) + (size_t)j0 * BYTES);
        const int32_t im = 2 * ch - i;
        if (im < mirrors->first || im >= mirrors->end) continue;
        // The mirrors lie in columns 2 cw - j0 - n + 1 .. 2 cw - j0, cut to the picture.
        const int32_t first = 2 * cw - j0 - n + 1, cut = first < 0 ? -first : 0;
        const int32_t over = 2 * cw - j0 > w - 1 ? 2 * cw - j0 - (w - 1) : 0;
        if (n - cut - over > 0)
          draw(m + cut, n - cut - over, row(im) + (size_t)(first + cut) * BYTES);
      }
    }
  // With an even width column 0 mirrors column w, which does not exist:
  // those pixels of the lower rows are turned on their own.
  if (w % 2 == 0)
    for (int32_t i = top->first; i < top->end; i++) {
      const int32_t im = 2 * ch - i;
      if (im < mirrors->first || im >= mirrors->end) continue;
      double sn, cs;
      TurnOfDistance(turns, SwirlDistanceRow(job, im)[0], &sn, &cs);
      int64_t x, y;
      SwirlPosition(job, sn, cs, (double)(im - ch), 0, &x, &y);
      const int32_t at = (int32_t)(y * stride + x * BYTES);
      GatherBlendRow<BYTES>(job->newPixels, job->oldPixels, &at, &at, 1, level, job->format, last, last, blend,
                            row(im), work);
    }
  return true;
}

template <int BYTES>
static void RenderSwirl(const zvSwirlJob* job, void (*blend)(const zvBlendJob*)) {
  const int32_t w = job->width, h = job->height, b = job->angle;
  if (!BitmapSizeAllowed(w, h) || b < 0 || b > 719 || (!job->falloff && !job->distances) || !job->sine ||
      !job->cosine || !job->newPixels || !job->oldPixels || !job->outPixels)
    return;
  // A distance table must reach the centre row.
  if (job->distances && job->distanceRows > 0 && job->distanceRows < h / 2 + 1) return;
  const int32_t level = b * 255 / 720;
  const double r = (double)(b <= 359 ? b : 720 - b) * 2.0 * M_PI / 360.0;
  SwirlTurns turns;
  const SwirlTurns* byDistance = job->distances && BuildSwirlTurns(job, r, &turns) ? &turns : nullptr;
  // Without the falloff the distances must serve.
  if (!byDistance && !job->falloff) return;
  // The rows to draw: all, or a band and the rows that mirror it.
  const int32_t ch = h / 2;
  SwirlRows top = {0, h, job->outPixels}, mirrors = {h, h, nullptr};
  if (job->rowCount > 0) {
    const int64_t end = (int64_t)job->firstRow + job->rowCount;
    top = {job->firstRow < 0 ? 0 : job->firstRow < h ? job->firstRow : h, end < h ? (int32_t)end : h, job->outPixels};
    if (job->mirrorPixels && top.end <= ch + 1 && top.first < top.end) {
      const int32_t first = 2 * ch - top.end + 1 > ch + 1 ? 2 * ch - top.end + 1 : ch + 1;
      mirrors = {first, 2 * ch - top.first + 1 < h ? 2 * ch - top.first + 1 : h, job->mirrorPixels};
    }
  } else if (byDistance) {
    top.end = ch + 1;
    mirrors = {ch + 1, h, job->outPixels + (size_t)(ch + 1) * (size_t)job->outRowPixels * BYTES};
  }
  // Where the positions wrap (SwirlWrapsPositions) the mirrored and wide
  // paths serve; elsewhere every index is worked out on its own (SwirlSource).
  const bool wraps = SwirlWrapsPositions(job, LargestDistance(job));
  if (!byDistance || !wraps || top.end > ch + 1 ||
      !RenderSwirlMirrored<BYTES>(job, &top, &mirrors, byDistance, level, blend)) {
    if (job->rowCount <= 0) top = {0, h, job->outPixels}, mirrors = {h, h, nullptr};
    for (const SwirlRows* rows : {&top, &mirrors}) {
      if (rows->first >= rows->end) continue;
      if (!byDistance || !wraps || !RenderSwirlBlocksWide<BYTES>(job, rows, byDistance, level, blend))
        RenderSwirlBlocks<BYTES>(job, rows, byDistance, wraps, r, level, blend);
    }
  }
  if (byDistance) free(turns.pairs);
}

void RenderSwirlFrame24(const zvSwirlJob* job) { RenderSwirl<3>(job, BlendPixels24); }
void RenderSwirlFrame32(const zvSwirlJob* job) { RenderSwirl<4>(job, BlendPixels32); }
void RenderSwirlFrame16(const zvSwirlJob* job) { RenderSwirl<2>(job, BlendPixels16); }
