// The thin layer over OpenCV's drawing functions (C++ interface, one channel
// of 8 bits over our own buffer).
#include "gfx/coverage_mask.h"

#include <cstdlib>
#include <new>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "gfx/bitmap.h"

namespace {

cv::Mat MatOver(zvCoverageMask* mask) {
  return cv::Mat(mask->height, mask->width, CV_8UC1, mask->data, (size_t)mask->rowStep);
}

int LineType(int32_t antialias) { return antialias ? cv::LINE_AA : cv::LINE_8; }

// OpenCV's fill walks every edge over its whole length, so a contour reaching
// billions of pixels away takes seconds. Such contours are first clipped to a
// box this far around the mask; inside the mask the edges move by far less
// than a pixel's rounding.
const double kFillReach = 1 << 20;

bool FarOutside(const zvPoint* points, int32_t count, const zvCoverageMask* mask) {
  for (int32_t i = 0; i < count; i++)
    if (points[i].x < -kFillReach || points[i].y < -kFillReach || points[i].x > mask->width + kFillReach ||
        points[i].y > mask->height + kFillReach)
      return true;
  return false;
}

// One Sutherland-Hodgman pass: keeps the side where sign * (coordinate - bound) >= 0.
void ClipPass(std::vector<cv::Point2d>& poly, bool useY, double bound, double sign) {
  std::vector<cv::Point2d> out;
  size_t n = poly.size();
  for (size_t i = 0; i < n; i++) {
    const cv::Point2d& a = poly[i];
    const cv::Point2d& b = poly[(i + 1) % n];
    double da = sign * ((useY ? a.y : a.x) - bound), db = sign * ((useY ? b.y : b.x) - bound);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      double t = da / (da - db);
      out.push_back(cv::Point2d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
    }
  }
  poly.swap(out);
}

std::vector<cv::Point> ClippedContour(const zvPoint* points, int32_t count, const zvCoverageMask* mask) {
  std::vector<cv::Point2d> poly((size_t)count);
  for (int32_t i = 0; i < count; i++) poly[(size_t)i] = cv::Point2d(points[i].x, points[i].y);
  ClipPass(poly, false, -kFillReach, 1);
  ClipPass(poly, false, mask->width + kFillReach, -1);
  ClipPass(poly, true, -kFillReach, 1);
  ClipPass(poly, true, mask->height + kFillReach, -1);
  std::vector<cv::Point> out(poly.size());
  for (size_t i = 0; i < poly.size(); i++) out[i] = cv::Point(cvRound(poly[i].x), cvRound(poly[i].y));
  return out;
}

}  // namespace

zvCoverageMask* CreateCoverageMask(int32_t width, int32_t height) {
  if (!BitmapSizeAllowed(width, height)) return nullptr;
  int64_t step = ((int64_t)width + 3) & ~(int64_t)3;
  zvCoverageMask* mask = (zvCoverageMask*)calloc(1, sizeof(zvCoverageMask));
  if (!mask) return nullptr;
  mask->data = (uint8_t*)calloc((size_t)(step * height), 1);
  if (!mask->data) {
    free(mask);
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
  free(mask);
}

void RasterizeLineMask(zvCoverageMask* mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t antialias, int32_t thickness) {
  if (!mask || thickness < 1 || thickness > COVERAGE_MAX_THICKNESS) return;
  try {
    cv::Mat m = MatOver(mask);
    cv::line(m, cv::Point(x1, y1), cv::Point(x2, y2), cv::Scalar(COVERAGE_VALUE), thickness,
             LineType(antialias), 0);
  } catch (...) {
    // An OpenCV error counts as nothing drawn.
  }
}

void RasterizePolygonMask(zvCoverageMask* mask, const zvPoint* points, int32_t count, int32_t antialias,
                          int32_t thickness) {
  if (!mask || !points || count < 1 || count > COVERAGE_MAX_POINTS) return;
  if (thickness < 0 || thickness > COVERAGE_MAX_THICKNESS) return;
  try {
    std::vector<cv::Point> contour;
    if (thickness == 0 && FarOutside(points, count, mask)) {
      contour = ClippedContour(points, count, mask);
      if (contour.empty()) return;
    } else {
      contour.resize((size_t)count);
      for (int32_t i = 0; i < count; i++) contour[(size_t)i] = cv::Point(points[i].x, points[i].y);
    }
    const cv::Point* pts = contour.data();
    int n = (int)contour.size();
    cv::Mat m = MatOver(mask);
    if (thickness == 0)
      cv::fillPoly(m, &pts, &n, 1, cv::Scalar(COVERAGE_VALUE), LineType(antialias), 0);
    else
      cv::polylines(m, &pts, &n, 1, true, cv::Scalar(COVERAGE_VALUE), thickness, LineType(antialias), 0);
  } catch (...) {
    // As above: nothing drawn.
  }
}
