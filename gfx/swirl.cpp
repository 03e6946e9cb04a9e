// The swirl: the picture turned about its centre, by an angle that falls off
// with the distance, blended from the old picture toward the new one.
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
      double k = 1.0 - d / size;
      job->falloff[(size_t)i * (size_t)w + j] = k * k;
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
static inline int32_t TurnStep(double r, double falloff) {
  double a = r * falloff, q = a * 100.0;
  if (!(q > -1e9 && q < 1e9)) return q > 0 ? ZV_SWIRL_STEPS - 1 : 0;
  int64_t t = (int64_t)q;
  double frac = std::fabs(q - (double)t);
  if (frac < 1e-9 || frac > 1 - 1e-9) t = (int64_t)(a / 0.01);
  t -= 1;
  return t < 0 ? 0 : t > ZV_SWIRL_STEPS - 1 ? ZV_SWIRL_STEPS - 1 : (int32_t)t;
}

template <int BYTES>
static void RenderSwirl(const zvSwirlJob* job, void (*blend)(const zvBlendJob*)) {
  const int32_t w = job->width, h = job->height, b = job->angle;
  if (!BitmapSizeAllowed(w, h) || b < 0 || b > 719 || !job->falloff || !job->sine || !job->cosine || !job->newPixels ||
      !job->oldPixels || !job->outPixels)
    return;
  zvGatherOffsets* from = (zvGatherOffsets*)malloc((size_t)w * (sizeof(zvGatherOffsets) + BYTES));
  if (!from) return;
  uint8_t* work = (uint8_t*)(from + w);
  const int32_t level = b * 255 / 720;
  const double r = (double)(b <= 359 ? b : 720 - b) * 2.0 * M_PI / 360.0;
  const size_t ns = (size_t)job->newRowPixels * BYTES, os = (size_t)job->oldRowPixels * BYTES;
  for (int32_t i = 0; i < h; i++) {
    const double u = i - h / 2;
    const double* falloff = job->falloff + (size_t)i * (size_t)w;
    uint8_t* out = job->outPixels + (size_t)i * (size_t)job->outRowPixels * BYTES;
    // First where every pixel of the row comes from, then the pixels: the
    // reads, scattered over both pictures, are then known ahead and asked for
    // early. Neighbours mostly share their falloff, and with it the turn.
    double lastFalloff = NAN, sn = 0, cs = 1;
    for (int32_t j = 0; j < w; j++) {
      if (falloff[j] != lastFalloff) {
        lastFalloff = falloff[j];
        int32_t n = TurnStep(r, lastFalloff);
        sn = job->sine[n];
        cs = job->cosine[n];
      }
      const double v = j - w / 2;
      int64_t x = Wrap(Truncate(cs * v - sn * u) + w + w / 2, w);
      int64_t y = Wrap(Truncate(sn * v + cs * u) + h + h / 2, h);
      from[j] = {y * (int64_t)ns + x * BYTES, y * (int64_t)os + x * BYTES};
    }
    GatherRow<BYTES>(job->newPixels, job->oldPixels, from, w, out, work);
    zvBlendJob mix = {work, out, nullptr, 0, w, 1, 255 - level, w, w, 0, job->format};
    blend(&mix);
  }
  free(from);
}

void RenderSwirlFrame24(const zvSwirlJob* job) { RenderSwirl<3>(job, BlendPixels24); }
void RenderSwirlFrame32(const zvSwirlJob* job) { RenderSwirl<4>(job, BlendPixels32); }
void RenderSwirlFrame16(const zvSwirlJob* job) { RenderSwirl<2>(job, BlendPixels16); }
