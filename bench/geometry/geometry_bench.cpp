// Scaling and rotation beside OpenCV's resize and warpAffine with the same
// interpolation (nearest or bilinear). 2-byte pixels have no OpenCV
// counterpart for bilinear work: they are set beside OpenCV on the 3-byte
// picture of the same size.
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/geometry/side_by_side.h"
#include "bench/pixels/bench_pictures.h"
#include "gfx/geometry.h"
#include "gfx/pixel_format.h"

namespace {

struct ScaleCase {
  int32_t sw, sh, dw, dh;
};
const ScaleCase kScaleCases[2] = {{1920, 1080, 1280, 720}, {640, 480, 1920, 1080}};

int32_t RowPixels(const zvBitmap* bm) { return bm->BytesPerRow / bm->BytesPerPixel; }

void Label(benchmark::State& state, const char* what, int32_t sw, int32_t sh, int32_t dw, int32_t dh, int32_t format,
           bool smooth) {
  char label[128];
  snprintf(label, sizeof label, "%s %dx%d to %dx%d fmt %d %s", what, sw, sh, dw, dh, format,
           smooth ? "bilinear" : "nearest");
  state.SetLabel(label);
}

// OpenCV's counterpart picture: the same one, or for bilinear 2-byte work
// the 3-byte picture of the same size.
zvBitmap* Counterpart(zvBitmap* bm, bool smooth) {
  if (bm->BytesPerPixel != 2 || !smooth) return nullptr;
  return BenchBitmap(PIXFMT_RGB24, bm->Width, bm->Height);
}

void BM_Scale(benchmark::State& state) {
  const ScaleCase& c = kScaleCases[state.range(0)];
  int32_t format = kBenchFormats[state.range(1)];
  bool smooth = state.range(2) != 0;
  zvBitmap* src = BenchBitmap(format, c.sw, c.sh);
  zvBitmap* dst = AllocBitmap(c.dw, c.dh, format);
  zvBitmap* cvSrc = Counterpart(src, smooth);
  zvBitmap* cvDst = Counterpart(dst, smooth);
  std::vector<int32_t> xt(c.dw + 1), yt(c.dh + 1);
  zvScaleJob job = {};
  job.sourcePixels = src->Planes[0];
  job.destPixels = dst->Planes[0];
  job.sourceWidth = c.sw;
  job.sourceHeight = c.sh;
  job.destWidth = c.dw;
  job.destHeight = c.dh;
  job.sourceRowPixels = RowPixels(src);
  job.destRowPixels = RowPixels(dst);
  job.format = format;
  job.bytesPerPixel = src->BytesPerPixel;
  job.xTable = xt.data();
  job.yTable = yt.data();
  job.smooth = smooth;
  cv::Mat in = MatOf(cvSrc ? cvSrc : src), out = MatOf(cvDst ? cvDst : dst);
  int interpolation = smooth ? cv::INTER_LINEAR : cv::INTER_NEAREST;
  SideBySide(state, [&] { ScalePixels(&job); },
             [&] { cv::resize(in, out, out.size(), 0, 0, interpolation); });
  Label(state, "scale", c.sw, c.sh, c.dw, c.dh, format, smooth);
  DisposeBitmap(src);
  DisposeBitmap(dst);
  DisposeBitmap(cvSrc);
  DisposeBitmap(cvDst);
}
BENCHMARK(BM_Scale)->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})->ArgNames({"case", "format", "smooth"})
    ->Unit(benchmark::kMicrosecond);

// A 1920x1080 picture turned by 30 degrees at scale 1 into a picture of the
// same size; OpenCV gets the same inverse mapping and leaves pixels outside
// the source alone (BORDER_TRANSPARENT), as RotatePixels does.
void BM_Rotate(benchmark::State& state) {
  const int32_t w = 1920, h = 1080;
  int32_t format = kBenchFormats[state.range(0)];
  bool smooth = state.range(1) != 0;
  double degrees = (double)state.range(2), a = degrees * M_PI / 180.0;
  zvBitmap* src = BenchBitmap(format, w, h);
  zvBitmap* dst = AllocBitmap(w, h, format);
  zvBitmap* cvSrc = Counterpart(src, smooth);
  zvBitmap* cvDst = Counterpart(dst, smooth);
  int32_t s = (int32_t)std::lround(65536.0 * std::sin(a)), c = (int32_t)std::lround(65536.0 * std::cos(a));
  zvRotateJob job = {{src->Planes[0], dst->Planes[0], nullptr, nullptr, nullptr, nullptr, RowPixels(src), RowPixels(dst),
                      0, 0, 0, 0},
                     w, h, w, h, smooth, format, src->BytesPerPixel, s, c};
  // Source = M * (i, t): X = cos (i - m) - sin (t - l) + m, Y = sin (i - m) + cos (t - l) + l.
  double m = w / 2, l = h / 2, cs = c / 65536.0, sn = s / 65536.0;
  cv::Mat M = (cv::Mat_<double>(2, 3) << cs, -sn, m - cs * m + sn * l, sn, cs, l - sn * m - cs * l);
  cv::Mat in = MatOf(cvSrc ? cvSrc : src), out = MatOf(cvDst ? cvDst : dst);
  int flags = (smooth ? cv::INTER_LINEAR : cv::INTER_NEAREST) | cv::WARP_INVERSE_MAP;
  SideBySide(state, [&] { RotatePixels(&job); },
             [&] { cv::warpAffine(in, out, M, out.size(), flags, cv::BORDER_TRANSPARENT); });
  char label[96];
  snprintf(label, sizeof label, "rotate %dx%d by %g fmt %d %s", w, h, degrees, format, smooth ? "bilinear" : "nearest");
  state.SetLabel(label);
  DisposeBitmap(src);
  DisposeBitmap(dst);
  DisposeBitmap(cvSrc);
  DisposeBitmap(cvDst);
}
BENCHMARK(BM_Rotate)->ArgsProduct({{0, 1, 2}, {0, 1}, {30}})->ArgNames({"format", "smooth", "degrees"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
