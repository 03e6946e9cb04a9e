// The swirl: the picture turned about its centre, by an angle that falls off
// with the distance, blended from the old picture toward the new one.
//
// Each output row is gathered from the new picture into place and from the
// old picture into a work row, and the blend members mix the two.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/colour_ops.h"
#include "gfx/tables.h"
#include "gfx/transition_pixels.h"

void BuildSwirlTables(zvSwirlJob* job) {
  int32_t w = job->width, h = job->height;
  if (job->sine && job->cosine)
    for (int32_t n = 0; n < ZV_SWIRL_STEPS; n++) {
      job->sine[n] = std::sin(0.01 * n);
      job->cosine[n] = std::cos(0.01 * n);
    }
  if (w <= 0 || h <= 0 || !job->falloff) return;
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

// v mod m in 0 .. m - 1; v is mostly within a few m of the range.
static inline int64_t Wrap(int64_t v, int64_t m) {
  if (v >= 0 && v < m) return v;
  if (v >= m && v < 2 * m) return v - m;
  v %= m;
  return v < 0 ? v + m : v;
}

template <int BYTES>
static void RenderSwirl(const zvSwirlJob* job, void (*blend)(const zvBlendJob*)) {
  const int32_t w = job->width, h = job->height, b = job->angle;
  if (w <= 0 || h <= 0 || b < 0 || b > 719 || !job->falloff || !job->sine || !job->cosine || !job->newPixels ||
      !job->oldPixels || !job->outPixels)
    return;
  uint8_t* work = (uint8_t*)malloc((size_t)w * BYTES);
  if (!work) return;
  const int32_t level = b * 255 / 720;
  const double r = (double)(b <= 359 ? b : 720 - b) * 2.0 * M_PI / 360.0;
  const size_t ns = (size_t)job->newRowPixels * BYTES, os = (size_t)job->oldRowPixels * BYTES;
  for (int32_t i = 0; i < h; i++) {
    const double u = i - h / 2;
    const double* falloff = job->falloff + (size_t)i * (size_t)w;
    uint8_t* out = job->outPixels + (size_t)i * (size_t)job->outRowPixels * BYTES;
    // Neighbours mostly share their falloff, and with it the turn.
    double lastFalloff = NAN, sn = 0, cs = 1;
    for (int32_t j = 0; j < w; j++) {
      if (falloff[j] != lastFalloff) {
        lastFalloff = falloff[j];
        double turns = std::trunc(r * lastFalloff / 0.01) - 1;
        int32_t n = turns < 0 || turns != turns ? 0 : turns > ZV_SWIRL_STEPS - 1 ? ZV_SWIRL_STEPS - 1 : (int32_t)turns;
        sn = job->sine[n];
        cs = job->cosine[n];
      }
      const double v = j - w / 2;
      int64_t x = (int64_t)std::trunc(cs * v - sn * u) + w + w / 2;
      int64_t y = (int64_t)std::trunc(sn * v + cs * u) + h + h / 2;
      x = Wrap(x, w);
      y = Wrap(y, h);
      memcpy(out + (size_t)j * BYTES, job->newPixels + (size_t)y * ns + (size_t)x * BYTES, BYTES);
      memcpy(work + (size_t)j * BYTES, job->oldPixels + (size_t)y * os + (size_t)x * BYTES, BYTES);
    }
    zvBlendJob mix = {work, out, nullptr, 0, w, 1, 255 - level, w, w, 0, job->format};
    blend(&mix);
  }
  free(work);
}

void RenderSwirlFrame24(const zvSwirlJob* job) { RenderSwirl<3>(job, BlendPixels24); }
void RenderSwirlFrame32(const zvSwirlJob* job) { RenderSwirl<4>(job, BlendPixels32); }
void RenderSwirlFrame16(const zvSwirlJob* job) { RenderSwirl<2>(job, BlendPixels16); }
