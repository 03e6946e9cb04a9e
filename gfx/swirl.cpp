// The swirl: the picture turned about its centre, by an angle that falls off
// with the distance, blended from the old picture toward the new one.
//
// The falloff of a pixel depends only on its whole distance from the centre.
// When the effect keeps the distances (the job's optional distance table,
// filled by BuildSwirlTables), a frame works out the turn once per distance
// and reads two bytes per pixel instead of an eight-byte falloff; the turn
// of each distance is computed from the very falloff value the table holds,
// so the pixels are the same either way.
//
// Each output row is gathered from the new picture into place and from the
// old picture into a work row, and the blend members mix the two.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/bitmap.h"
#include "gfx/colour_ops.h"
#include "gfx/gather_row.h"
#include "gfx/tables.h"
#include "gfx/transition_pixels.h"
#include "gfx/wide_rows.h"

// The falloff of whole distance d in a picture whose larger side is size.
static inline double SwirlFalloff(int32_t d, double size) {
  double k = 1.0 - d / size;
  return k * k;
}

void BuildSwirlTables(zvSwirlJob* job) {
  int32_t w = job->width, h = job->height;
  if (job->sine && job->cosine)
    for (int32_t n = 0; n < ZV_SWIRL_STEPS; n++) {
      job->sine[n] = std::sin(0.01 * n);
      job->cosine[n] = std::cos(0.01 * n);
    }
  if (!BitmapSizeAllowed(w, h) || !job->falloff) return;
  double size = w > h ? w : h;
  for (int32_t i = 0; i < h; i++) {
    int64_t u = i - h / 2;
    for (int32_t j = 0; j < w; j++) {
      int64_t v = j - w / 2, s = u * u + v * v;
      int32_t d = s <= INT32_MAX ? IntSqrt((int32_t)s) : (int32_t)std::sqrt((double)s);
      job->falloff[(size_t)i * (size_t)w + j] = SwirlFalloff(d, size);
      if (job->distances) job->distances[(size_t)i * (size_t)w + j] = (uint16_t)d;
    }
  }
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

// The turn of every whole distance in one frame: its sine and cosine.
struct SwirlTurns {
  double* sine;
  double* cosine;
  int32_t last;  // the largest distance in the table
};

// Where pixels j0 .. j0 + n - 1 of row i come from, as byte offsets into
// both pictures.
static void SwirlOffsets(const zvSwirlJob* job, const SwirlTurns* turns, double r, int32_t i, int32_t j0, int32_t n,
                         int32_t bytes, zvGatherOffsets* from) {
  const int32_t w = job->width, h = job->height;
  const int64_t ns = (int64_t)job->newRowPixels * bytes, os = (int64_t)job->oldRowPixels * bytes;
  const double u = i - h / 2;
  const double* falloff = job->falloff + (size_t)i * (size_t)w;
  const uint16_t* distances = turns ? job->distances + (size_t)i * (size_t)w : nullptr;
  double lastFalloff = NAN, sn = 0, cs = 1;
  for (int32_t k = 0, stop = 0; k < n; k++) {
    // With the distances, four at a time where the wide path can; the
    // groups it leaves, and the rest, one at a time.
    if (turns && k == stop) {
      k += SwirlOffsetsWide(job, turns->sine, turns->cosine, turns->last, i, j0 + k, n - k, bytes, from + k);
      stop = k + 4;
      if (k >= n) break;
    }
    const int32_t j = j0 + k;
    if (turns) {
      int32_t d = distances[j] < turns->last ? distances[j] : turns->last;
      sn = turns->sine[d];
      cs = turns->cosine[d];
    } else if (falloff[j] != lastFalloff) {
      // Neighbours mostly share their falloff, and with it the turn.
      lastFalloff = falloff[j];
      int32_t t = SwirlTurnStep(r, lastFalloff);
      sn = job->sine[t];
      cs = job->cosine[t];
    }
    const double v = j - w / 2;
    int64_t x = Wrap(Truncate(cs * v - sn * u) + w + w / 2, w);
    int64_t y = Wrap(Truncate(sn * v + cs * u) + h + h / 2, h);
    from[k] = {y * ns + x * bytes, y * os + x * bytes};
  }
}

// The turns of one frame for distances 0 .. the largest in the picture, or
// false without memory.
static bool BuildSwirlTurns(const zvSwirlJob* job, double r, SwirlTurns* turns) {
  const int64_t w = job->width, h = job->height;
  const int64_t u = h - 1 - h / 2 > h / 2 ? h - 1 - h / 2 : h / 2, v = w - 1 - w / 2 > w / 2 ? w - 1 - w / 2 : w / 2;
  turns->last = IntSqrt((int32_t)(u * u + v * v));
  turns->sine = (double*)malloc(((size_t)turns->last + 1) * 2 * sizeof(double));
  if (!turns->sine) return false;
  turns->cosine = turns->sine + turns->last + 1;
  const double size = (double)(w > h ? w : h);
  for (int32_t d = 0; d <= turns->last; d++) {
    int32_t t = SwirlTurnStep(r, SwirlFalloff(d, size));
    turns->sine[d] = job->sine[t];
    turns->cosine[d] = job->cosine[t];
  }
  return true;
}

// The output is worked in blocks of rows and columns: the source pixels
// that one block reads lie close together (the turn moves neighbours
// together), so they stay in the cache while the block is drawn.
enum { kSwirlBandRows = 16, kSwirlBlockColumns = 128 };

template <int BYTES>
static void RenderSwirl(const zvSwirlJob* job, void (*blend)(const zvBlendJob*)) {
  const int32_t w = job->width, h = job->height, b = job->angle;
  if (!BitmapSizeAllowed(w, h) || b < 0 || b > 719 || !job->falloff || !job->sine || !job->cosine || !job->newPixels ||
      !job->oldPixels || !job->outPixels)
    return;
  // Two rows of offsets: while one row is gathered, the next one's lines
  // are on their way.
  zvGatherOffsets* from = (zvGatherOffsets*)malloc((size_t)kSwirlBlockColumns * (2 * sizeof(zvGatherOffsets) + BYTES));
  if (!from) return;
  zvGatherOffsets* next = from + kSwirlBlockColumns;
  uint8_t* work = (uint8_t*)(next + kSwirlBlockColumns);
  const int32_t level = b * 255 / 720;
  const double r = (double)(b <= 359 ? b : 720 - b) * 2.0 * M_PI / 360.0;
  SwirlTurns turns;
  const SwirlTurns* byDistance = job->distances && BuildSwirlTurns(job, r, &turns) ? &turns : nullptr;
  for (int32_t i0 = 0; i0 < h; i0 += kSwirlBandRows)
    for (int32_t j0 = 0; j0 < w; j0 += kSwirlBlockColumns) {
      const int32_t n = w - j0 < kSwirlBlockColumns ? w - j0 : kSwirlBlockColumns;
      const int32_t i1 = h < i0 + kSwirlBandRows ? h : i0 + kSwirlBandRows;
      // First where every pixel comes from, then the pixels: the reads,
      // scattered over both pictures, are then known ahead and asked for early.
      SwirlOffsets(job, byDistance, r, i0, j0, n, BYTES, next);
      PrefetchRow(job->newPixels, job->oldPixels, next, n);
      for (int32_t i = i0; i < i1; i++) {
        zvGatherOffsets* row = next;
        next = from;
        from = row;
        if (i + 1 < i1) {
          SwirlOffsets(job, byDistance, r, i + 1, j0, n, BYTES, next);
          PrefetchRow(job->newPixels, job->oldPixels, next, n);
        }
        uint8_t* out = job->outPixels + ((size_t)i * (size_t)job->outRowPixels + (size_t)j0) * BYTES;
        GatherRow<BYTES>(job->newPixels, job->oldPixels, from, n, out, work);
        zvBlendJob mix = {work, out, nullptr, 0, n, 1, 255 - level, n, n, 0, job->format};
        blend(&mix);
      }
    }
  if (byDistance) free(turns.sine);
  free(from < next ? from : next);
}

void RenderSwirlFrame24(const zvSwirlJob* job) { RenderSwirl<3>(job, BlendPixels24); }
void RenderSwirlFrame32(const zvSwirlJob* job) { RenderSwirl<4>(job, BlendPixels32); }
void RenderSwirlFrame16(const zvSwirlJob* job) { RenderSwirl<2>(job, BlendPixels16); }
