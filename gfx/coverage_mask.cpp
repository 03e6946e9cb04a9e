// The thin layer over OpenCV's drawing functions (one channel of 8 bits, or
// a picture of up to 4 bytes a pixel, over our own buffer). The calls go
// through the drawing module, loaded when the first shape is drawn.
#include "gfx/coverage_mask.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error_codes.h"
#include "gfx/bitmap.h"
#include "gfx/memory_charge.h"
#include "gfx/opencv_module.h"

namespace {

zvRasterTarget MaskTarget(const zvCoverageMask* mask) {
  return zvRasterTarget{mask->data, mask->width, mask->height, mask->rowStep, 1, {COVERAGE_VALUE, 0, 0, 0}};
}

bool TargetUsable(const zvRasterTarget* t) {
  return t && t->data && t->bytesPerPixel >= 1 && t->bytesPerPixel <= 4 && BitmapSizeAllowed(t->width, t->height) &&
         (int64_t)t->rowStep >= (int64_t)t->width * t->bytesPerPixel;
}

// Every outline a picture can hold can be stroked.
static_assert(int32_t(COVERAGE_MAX_OUTLINE) >= int32_t(ZV_BITMAP_MAX_SIDE));

zvCoverageMask gScratch;
size_t gScratchBytes;

// OpenCV's fill walks every edge over its whole length, so a contour reaching
// billions of pixels away takes seconds. Such contours are first clipped to a
// box this far around the mask; inside the mask the edges move by far less
// than a pixel's rounding.
const double kFillReach = 1 << 20;

bool FarOutside(const zvPoint* points, int32_t count, int32_t width, int32_t height) {
  for (int32_t i = 0; i < count; i++)
    if (points[i].x < -kFillReach || points[i].y < -kFillReach || points[i].x > width + kFillReach ||
        points[i].y > height + kFillReach)
      return true;
  return false;
}

struct PointD {
  double x, y;
};

// One Sutherland-Hodgman pass: keeps the side where sign * (coordinate - bound) >= 0.
void ClipPass(std::vector<PointD>& poly, bool useY, double bound, double sign) {
  std::vector<PointD> out;
  size_t n = poly.size();
  for (size_t i = 0; i < n; i++) {
    const PointD& a = poly[i];
    const PointD& b = poly[(i + 1) % n];
    double da = sign * ((useY ? a.y : a.x) - bound), db = sign * ((useY ? b.y : b.x) - bound);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      double t = da / (da - db);
      out.push_back(PointD{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  poly.swap(out);
}

// Rounded half to even, as OpenCV rounds.
std::vector<zvPoint> ClippedContour(const zvPoint* points, int32_t count, int32_t width, int32_t height) {
  std::vector<PointD> poly((size_t)count);
  for (int32_t i = 0; i < count; i++) poly[(size_t)i] = PointD{double(points[i].x), double(points[i].y)};
  ClipPass(poly, false, -kFillReach, 1);
  ClipPass(poly, false, width + kFillReach, -1);
  ClipPass(poly, true, -kFillReach, 1);
  ClipPass(poly, true, height + kFillReach, -1);
  std::vector<zvPoint> out(poly.size());
  for (size_t i = 0; i < poly.size(); i++)
    out[i] = zvPoint{int32_t(std::lrint(poly[i].x)), int32_t(std::lrint(poly[i].y))};
  return out;
}

}  // namespace

zvCoverageMask* CreateCoverageMask(int32_t width, int32_t height) {
  if (!BitmapSizeAllowed(width, height)) return nullptr;
  int64_t step = ((int64_t)width + 3) & ~(int64_t)3;
  if (!ChargeMemory((uint64_t)(step * height))) return nullptr;
  zvCoverageMask* mask = (zvCoverageMask*)calloc(1, sizeof(zvCoverageMask));
  if (mask) mask->data = (uint8_t*)calloc((size_t)(step * height), 1);
  if (!mask || !mask->data) {
    free(mask);
    ReleaseMemory((uint64_t)(step * height));
    return nullptr;
  }
  mask->width = width;
  mask->height = height;
  mask->rowStep = (int32_t)step;
  return mask;
}

void ReleaseCoverageMask(zvCoverageMask* mask) {
  if (!mask) return;
  free(mask->data);
  ReleaseMemory((uint64_t)mask->rowStep * (uint64_t)mask->height);
  free(mask);
}

zvCoverageMask* AcquireCoverageScratch(int32_t width, int32_t height) {
  if (!BitmapSizeAllowed(width, height)) return nullptr;
  int64_t step = ((int64_t)width + 3) & ~(int64_t)3;
  size_t bytes = (size_t)(step * height);
  if (bytes > gScratchBytes) {
    // The scratch only grows: its growth stays charged.
    if (!ChargeMemory(bytes - gScratchBytes)) return nullptr;
    uint8_t* data = (uint8_t*)calloc(bytes, 1);
    if (!data) {
      ReleaseMemory(bytes - gScratchBytes);
      return nullptr;
    }
    free(gScratch.data);
    gScratch.data = data;
    gScratchBytes = bytes;
  }
  gScratch.width = width;
  gScratch.height = height;
  gScratch.rowStep = (int32_t)step;
  return &gScratch;
}

void ReturnCoverageScratch(zvCoverageMask* mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!mask) return;
  x0 = x0 < 0 ? 0 : x0;
  y0 = y0 < 0 ? 0 : y0;
  x1 = x1 >= mask->width ? mask->width - 1 : x1;
  y1 = y1 >= mask->height ? mask->height - 1 : y1;
  if (x0 > x1 || y0 > y1) return;
  for (int32_t y = y0; y <= y1; y++) memset(mask->data + (size_t)y * mask->rowStep + x0, 0, (size_t)(x1 - x0 + 1));
}

int32_t RasterizeLineMask(zvCoverageMask* mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t antialias,
                          int32_t thickness) {
  if (!mask) return 0;
  zvRasterTarget t = MaskTarget(mask);
  return RasterizeLineTarget(&t, x1, y1, x2, y2, antialias, thickness);
}

int32_t RasterizePolygonMask(zvCoverageMask* mask, const zvPoint* points, int32_t count, int32_t antialias,
                             int32_t thickness) {
  if (!mask) return 0;
  zvRasterTarget t = MaskTarget(mask);
  return RasterizePolygonTarget(&t, points, count, antialias, thickness);
}

int32_t RasterizeLineTarget(const zvRasterTarget* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t antialias, int32_t thickness) {
  if (!TargetUsable(target) || thickness < 1 || thickness > COVERAGE_MAX_THICKNESS) return 0;
  const zvOpenCVCalls* cv = OpenCVCalls();
  if (cv == nullptr) return ZV_ERR_CANNOT_OPEN;
  cv->line(target, x1, y1, x2, y2, antialias, thickness);  // refused: nothing drawn
  return 0;
}

int32_t RasterizePolygonTarget(const zvRasterTarget* target, const zvPoint* points, int32_t count, int32_t antialias,
                               int32_t thickness) {
  if (!TargetUsable(target) || !points || count < 1 || count > COVERAGE_MAX_POINTS) return 0;
  if (thickness < 0 || thickness > COVERAGE_MAX_OUTLINE) return 0;
  const zvOpenCVCalls* cv = OpenCVCalls();
  if (cv == nullptr) return ZV_ERR_CANNOT_OPEN;
  if (thickness == 0 && FarOutside(points, count, target->width, target->height)) {
    std::vector<zvPoint> contour;
    try {
      contour = ClippedContour(points, count, target->width, target->height);
    } catch (...) {
      return 0;  // no memory for the clipped contour: nothing drawn
    }
    if (!contour.empty()) cv->polygon(target, contour.data(), int32_t(contour.size()), antialias, thickness);
    return 0;
  }
  cv->polygon(target, points, count, antialias, thickness);
  return 0;
}
