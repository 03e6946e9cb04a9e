// The linear gradient at an angle. For a rectangle of width W and height h:
// s = trunc(255 sin a), c = trunc(-255 cos a); by quadrant four integers E,
// G0, D, F0; H = W s - c E and step = s E D; in row i J starts at
// G0 W s - (F0 + D i) c E and grows by step per pixel; the pixel's level is
// K = J / H (truncated) and each channel from + (to - from) * K / h.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "gfx/bytes.h"
#include "gfx/clip.h"
#include "gfx/colour_ops.h"
#include "gfx/pixel_traits.h"

struct zvGradientPlan {
  int64_t H, step, rowStart, rowStep;  // J of row i = rowStart + i * rowStep
};

static zvGradientPlan PlanGradient(int32_t angle, int64_t W, int64_t h) {
  int32_t a = angle < 0 ? 360 - (int32_t)((-(int64_t)angle) % 360) : angle;
  a %= 360;
  const double radians = a * (std::numbers::pi / 180.0);
  int64_t s = (int64_t)(255.0 * std::sin(radians)), c = (int64_t)(-255.0 * std::cos(radians));
  int64_t E, G0, D, F0;
  if (a <= 90) { E = h; G0 = 0; D = 1; F0 = 0; }
  else if (a <= 180) { E = -h; G0 = 0; D = -1; F0 = h; }
  else if (a <= 270) { E = h; G0 = h; D = -1; F0 = h; }
  else { E = -h; G0 = h; D = 1; F0 = 0; }
  zvGradientPlan plan;
  plan.H = W * s - c * E;
  plan.step = s * E * D;
  plan.rowStart = G0 * W * s - F0 * c * E;
  plan.rowStep = -D * c * E;
  return plan;
}

// The native pixel of level K: each channel from + (to - from) * K / h.
static uint32_t LevelPixel(const zvGradientJob* job, int64_t k) {
  int64_t h = job->height;
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int64_t f = job->from >> shift & 0xFF, t = job->to >> shift & 0xFF;
    out |= (uint32_t)(f + (t - f) * k / h) << shift;
  }
  return ColorToPixel(out, job->format);
}

// The stored bytes of every level K in 0..h. (The first two quadrants give
// levels 0..h-1; the other two count from the far side and reach h, which is
// the second colour itself.) A taller rectangle than a bitmap can be gets no
// table: its levels are computed as they change.
enum { GRADIENT_TABLE_MAX = 65536 };

static uint8_t* LevelTable(const zvGradientJob* job, int32_t bytes) {
  int64_t h = job->height;
  if (h >= GRADIENT_TABLE_MAX) return nullptr;
  uint8_t* table = (uint8_t*)malloc((size_t)(h + 1) * (size_t)bytes);
  if (!table) return nullptr;
  for (int64_t k = 0; k <= h; k++) StorePixelValue(table + k * bytes, bytes, LevelPixel(job, k));
  return table;
}

// Stored bytes of level K, from the table or computed once per change.
template <int BYTES>
struct zvLevelSource {
  const zvGradientJob* job;
  const uint8_t* table;
  int64_t cachedLevel = -1;
  uint8_t cached[4] = {0};
  const uint8_t* Bytes(int64_t k) {
    if (table) return table + k * BYTES;
    if (k != cachedLevel) {
      StorePixelValue(cached, BYTES, LevelPixel(job, k));
      cachedLevel = k;
    }
    return cached;
  }
};

// The level of J: trunc(J / H) kept in 0..h, for H > 0. It is 0 below H,
// k from k H on, and h from h H on, so along a row it only moves one way and
// can follow J without dividing.
static int64_t LevelOf(int64_t J, int64_t H, int64_t h) {
  int64_t K = J / H;
  return K < 0 ? 0 : K > h ? h : K;
}

// Sides up to 2^24 keep every J, H and level boundary far inside 64 bits;
// larger rectangles draw nothing.
enum { GRADIENT_SIDE_MAX = 1 << 24 };

template <int BYTES>
static void GradientRows(const zvGradientJob* job) {
  if (job->width <= 0 || job->height <= 0 || job->drawWidth <= 0 || job->drawHeight <= 0) return;
  if (job->width > GRADIENT_SIDE_MAX || job->height > GRADIENT_SIDE_MAX) return;
  uint8_t* table = LevelTable(job, BYTES);
  if (!table && job->height < GRADIENT_TABLE_MAX) return;
  zvLevelSource<BYTES> levels = {job, table};
  const int64_t h = job->height;
  zvGradientPlan plan = PlanGradient(job->angle, job->width, job->height);
  // trunc(J / H) = trunc(-J / -H): make H positive.
  if (plan.H < 0) { plan.H = -plan.H; plan.step = -plan.step; plan.rowStart = -plan.rowStart; plan.rowStep = -plan.rowStep; }
  const int64_t H = plan.H;
  const int32_t firstColumn = job->drawX - job->x;
  for (int32_t i = 0; i < job->drawHeight; i++) {
    int32_t row = job->drawY - job->y + i;
    uint8_t* d = job->pixels + ((size_t)(job->drawY + i) * (size_t)job->rowPixels + (size_t)job->drawX) * BYTES;
    if (i > 0 && plan.rowStep == 0) {
      // Every row equals the first one.
      memcpy(d, d - (size_t)job->rowPixels * BYTES, (size_t)job->drawWidth * BYTES);
      continue;
    }
    int64_t J = plan.rowStart + row * plan.rowStep + firstColumn * plan.step;
    int64_t K = LevelOf(J, H, h);
    if (plan.step == 0) {
      FillPixelRow(d, BYTES, LoadPixelValue(levels.Bytes(K), BYTES), job->drawWidth);
      continue;
    }
    // The J at which the level next changes, upwards or downwards.
    const bool up = plan.step > 0;
    int64_t next = up ? (K < h ? (K + 1) * H : INT64_MAX) : (K > 0 ? K * H : INT64_MIN);
    for (int32_t j = 0; j < job->drawWidth; j++, J += plan.step, d += BYTES) {
      if (up) {
        while (J >= next) { K++; next = K < h ? next + H : INT64_MAX; }
      } else {
        while (J < next) { K--; next = K > 0 ? next - H : INT64_MIN; }
      }
      memcpy(d, levels.Bytes(K), BYTES);
    }
  }
  free(table);
}

void FillGradientPixels24(const zvGradientJob* job) { GradientRows<3>(job); }
void FillGradientPixels32(const zvGradientJob* job) { GradientRows<4>(job); }
void FillGradientPixels16(const zvGradientJob* job) { GradientRows<2>(job); }

void DrawGradient(zvBitmap* dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t from,
                  uint32_t to, int32_t angle) {
  if (!dst) {
    PrintNullDestination("ERROR! DRAWGRADIENT() CALLED WITH DST=NULL!\n");
    return;
  }
  zvBitmapLock lock;
  if (!LockBitmapPixels(dst, &lock)) return;
  zvClipRect r;
  if (ClipToArea(x, y, width, height, lock.width, lock.height, &r)) {
    zvGradientJob job = {lock.base, x, y, width, height, from, to, angle, lock.rowPixels, lock.format,
                         r.x, r.y, r.w, r.h};
    switch (lock.bytesPerPixel) {
      case 3: FillGradientPixels24(&job); break;
      case 4: FillGradientPixels32(&job); break;
      case 2: FillGradientPixels16(&job); break;
      default: break;
    }
  }
  UnlockBitmapPixels(&lock);
}
