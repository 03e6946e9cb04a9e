// Vector drawing on a 1920x1080 picture beside the bare OpenCV calls that
// make the same coverage straight into the picture: filled and outlined
// circles, a filled and an outlined polygon, and a thick line. Ours draws
// through a coverage mask and the plotter (PaintShape), as the shape
// renderer and the Line command do.
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/geometry/side_by_side.h"
#include "bench/pixels/bench_pictures.h"
#include "gfx/bytes.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/plotter.h"
#include "gfx/shape.h"

namespace {

const int32_t kW = 1920, kH = 1080;
const uint32_t kColour = 0x30A0F0;

// state.range(0) indexes this enum directly, so the order of kNames must follow it.
enum Kind { FILLED_CIRCLE, OUTLINED_CIRCLE, FILLED_POLYGON, OUTLINED_POLYGON, THICK_LINE, FILLED_CIRCLE_MASKED };
const char* kNames[] = {"filled circle r=500", "outlined circle r=500 width 3", "filled polygon 400 points",
                        "outlined polygon 400 points width 3", "thick line width 15",
                        "filled circle r=500 with a mask plane (the shape renderer's way)"};

// A star-like polygon of n points in a box of w x h.
std::vector<zvPoint> Star(int32_t n, int32_t w, int32_t h) {
  std::vector<zvPoint> p;
  for (int32_t i = 0; i < n; i++) {
    // Points alternate between the full radius and 0.55 of it; the minus 1 keeps them inside the w
    // x h box.
    double a = 2 * M_PI * i / n, r = i % 2 ? 0.55 : 1.0;
    p.push_back({(int32_t)(w / 2 + std::cos(a) * r * (w / 2 - 1)), (int32_t)(h / 2 + std::sin(a) * r * (h / 2 - 1))});
  }
  // The first point is repeated at the end, so the outline comes back to its start.
  p.push_back(p[0]);
  return p;
}

void BM_Draw(benchmark::State& state) {
  Kind kind = (Kind)state.range(0);
  int32_t format = kBenchFormats[state.range(1)];
  zvBitmap* bm = BenchBitmap(format, kW, kH);
  std::vector<zvPoint> pts;
  int32_t x = 0, y = 0, w = 0, h = 0, thickness = 1;
  bool filled = kind == FILLED_CIRCLE || kind == FILLED_POLYGON;
  zvSegment seg = {0, 0, 0, 0};
  bool masked = kind == FILLED_CIRCLE_MASKED;
  // From here on the masked case takes the circle path; only the mask and the label still tell it
  // apart.
  if (masked) kind = FILLED_CIRCLE;
  zvPlane* mask = masked ? AllocMaskPlane(bm, kW, kH, 1) : nullptr;
  if (kind == FILLED_CIRCLE || kind == OUTLINED_CIRCLE) {
    zvShape s = {};
    s.kind = SHAPE_CIRCLE;
    s.width = s.height = 1001;
    zvPointD d[SHAPE_MAX_POINTS];
    // The circle outline is built for a 1001 x 1001 box and truncated to whole pixels; at 400, 30
    // it spans 400..1401 by 30..1031.
    int32_t n = BuildShapeOutline(&s, 1001, 1001, d);
    for (int32_t i = 0; i < n; i++) pts.push_back({(int32_t)d[i].x, (int32_t)d[i].y});
    x = 400;
    y = 30;
    w = h = 1001;
  } else if (kind == FILLED_POLYGON || kind == OUTLINED_POLYGON) {
    pts = Star(400, 1800, 1000);
    x = 60;
    y = 40;
    w = 1800;
    h = 1000;
  } else {
    thickness = 15;
    x = 20;
    y = 20;
    w = 1880;
    h = 1040;
    // The segment is relative to the box at 20, 20, so OpenCV draws from 27, 27 to 1892, 1052.
    seg = {7, 7, 1872, 1032};
  }
  if (kind == OUTLINED_CIRCLE || kind == OUTLINED_POLYGON) thickness = 3;
  std::vector<cv::Point> shifted;
  // OpenCV takes absolute coordinates, whereas PaintShape takes box-relative points plus x and y.
  for (const zvPoint& p : pts) shifted.push_back(cv::Point(p.x + x, p.y + y));
  cv::Mat picture = MatOf(bm);
  uint8_t px[4] = {};
  // Both sides write the same pixel value: the colour is converted for the format and split into
  // bytes; a 2-byte pixel becomes one 16-bit scalar from px[1] and px[0].
  StorePixelValue(px, bm->BytesPerPixel, ColorToPixel(kColour, format));
  cv::Scalar colour = bm->BytesPerPixel == 2 ? cv::Scalar((double)(px[1] << 8 | px[0]))
                                             : cv::Scalar(px[0], px[1], px[2], px[3]);
  auto ours = [&] {
    PaintShape({.x = x, .y = y, .width = w, .height = h, .bitmap = bm,
                .points = kind == THICK_LINE ? nullptr : pts.data(), .count = (int32_t)pts.size(),
                .colour = kColour, .filled = filled, .mask = mask, .segment = kind == THICK_LINE ? &seg : nullptr,
                .thickness = thickness});
  };
  auto theirs = [&] {
    const cv::Point* p = shifted.data();
    int n = (int)shifted.size();
    switch (kind) {
      case FILLED_CIRCLE:
      case FILLED_CIRCLE_MASKED:  // drawn as FILLED_CIRCLE, through a mask on our side
      case FILLED_POLYGON: cv::fillPoly(picture, &p, &n, 1, colour, cv::LINE_8, 0); break;
      case OUTLINED_CIRCLE:
      case OUTLINED_POLYGON: cv::polylines(picture, &p, &n, 1, true, colour, thickness, cv::LINE_8, 0); break;
      case THICK_LINE:
        cv::line(picture, cv::Point(seg.x1 + x, seg.y1 + y), cv::Point(seg.x2 + x, seg.y2 + y), colour, thickness,
                 cv::LINE_8, 0);
        break;
    }
  };
  SideBySide(state, ours, theirs);
  char label[128];
  // masked picks the name, because kind has been folded to FILLED_CIRCLE.
  snprintf(label, sizeof label, "%s fmt %d", kNames[masked ? FILLED_CIRCLE_MASKED : kind], format);
  state.SetLabel(label);
  FreeMaskPlane(mask);
  DisposeBitmap(bm);
}
// Six shapes times three formats gives 18 cases.
BENCHMARK(BM_Draw)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})->ArgNames({"shape", "format"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
