// The drawing module's side: OpenCV's C++ drawing over the caller's buffer.
#include "gfx/opencv_draw/opencv_draw.h"

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The Mat wraps the caller's buffer without copying, so drawing writes straight into it; any pixel
// size other than 2, 3 or 4 bytes is treated as one channel, and rowStep is the byte distance
// between rows.
cv::Mat MatOver(const zvRasterTarget* t) {
  int type = t->bytesPerPixel == 4 ? CV_8UC4 : t->bytesPerPixel == 3 ? CV_8UC3 : t->bytesPerPixel == 2 ? CV_8UC2 : CV_8UC1;
  return cv::Mat(t->height, t->width, type, t->data, (size_t)t->rowStep);
}

// All four channels of value are passed; OpenCV uses only as many as the Mat has.
cv::Scalar ValueOf(const zvRasterTarget* t) { return cv::Scalar(t->value[0], t->value[1], t->value[2], t->value[3]); }

// Nonzero antialias selects antialiased edges; zero selects plain 8-connected lines.
int LineType(int32_t antialias) { return antialias ? cv::LINE_AA : cv::LINE_8; }

}  // namespace

extern "C" __attribute__((visibility("default"))) int zvOpenCVLine(const zvRasterTarget* target, int32_t x1,
                                                                   int32_t y1, int32_t x2, int32_t y2,
                                                                   int32_t antialias, int32_t thickness) {
  // OpenCV's exceptions cannot cross the C interface, so any of them becomes the return value 1.
  try {
    cv::Mat m = MatOver(target);
    cv::line(m, cv::Point(x1, y1), cv::Point(x2, y2), ValueOf(target), thickness, LineType(antialias), 0);
    return 0;
  } catch (...) {
    return 1;
  }
}

extern "C" __attribute__((visibility("default"))) int zvOpenCVPolygon(const zvRasterTarget* target,
                                                                      const zvPoint* points, int32_t count,
                                                                      int32_t antialias, int32_t thickness) {
  try {
    // The points are copied into OpenCV's point type; fillPoly and polylines take the one contour
    // through a pointer to its start and its count.
    std::vector<cv::Point> contour((size_t)count);
    for (int32_t i = 0; i < count; i++) contour[(size_t)i] = cv::Point(points[i].x, points[i].y);
    const cv::Point* pts = contour.data();
    int n = count;
    cv::Mat m = MatOver(target);
    if (thickness == 0)
      cv::fillPoly(m, &pts, &n, 1, ValueOf(target), LineType(antialias), 0);
    else
      cv::polylines(m, &pts, &n, 1, true, ValueOf(target), thickness, LineType(antialias), 0);
    return 0;
  } catch (...) {
    return 1;
  }
}
