// Flood fill of a maze beside cv::floodFill (4-connected, exact colour).
// Each run fills the maze's corridors in the other of two colours, so the
// picture needs no restoring between runs.
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/geometry/side_by_side.h"
#include "bench/pixels/bench_pictures.h"
#include "gfx/flood_fill.h"
#include "gfx/pixel_format.h"
#include "gfx/raster.h"

namespace {

const uint32_t kWall = 0x202020, kA = 0xE0E0E0, kB = 0x4080C0;

// A perfect maze of corridors one pixel wide between walls one pixel wide,
// dug by a depth-first walk with a fixed pseudo-random order.
zvBitmap* Maze(int32_t format, int32_t w, int32_t h) {
  zvBitmap* bm = AllocBitmap(w, h, format);
  FillRectRGB(bm, 0, 0, w, h, kWall);
  int32_t cw = (w - 1) / 2, ch = (h - 1) / 2;
  std::vector<uint8_t> seen((size_t)cw * ch, 0);
  std::vector<int32_t> stack = {0};
  seen[0] = 1;
  FillRectRGB(bm, 1, 1, 1, 1, kA);
  uint32_t rnd = 12345;
  while (!stack.empty()) {
    int32_t cell = stack.back(), cx = cell % cw, cy = cell / cw;
    int32_t options[4], n = 0;
    const int32_t dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; k++) {
      int32_t nx = cx + dx[k], ny = cy + dy[k];
      if (nx >= 0 && ny >= 0 && nx < cw && ny < ch && !seen[(size_t)ny * cw + nx]) options[n++] = k;
    }
    if (n == 0) { stack.pop_back(); continue; }
    rnd = rnd * 1103515245u + 12345u;
    int k = options[(rnd >> 16) % (uint32_t)n];
    int32_t nx = cx + dx[k], ny = cy + dy[k];
    seen[(size_t)ny * cw + nx] = 1;
    FillRectRGB(bm, 1 + 2 * cx + dx[k], 1 + 2 * cy + dy[k], 1, 1, kA);
    FillRectRGB(bm, 1 + 2 * nx, 1 + 2 * ny, 1, 1, kA);
    stack.push_back(ny * cw + nx);
  }
  return bm;
}

void Fill(zvBitmap* bm, uint32_t colour) {
  zvBitmapLock l;
  LockBitmapPixels(bm, &l);
  zvFloodFillJob job = {l.base, l.width, l.height, l.rowPixels, ColorToPixel(kWall, l.format),
                        ColorToPixel(colour, l.format), 0, 0};
  switch (l.bytesPerPixel) {
    case 4: FloodFillPixels32(&job, 1, 1); break;
    case 3: FloodFillPixels24(&job, 1, 1); break;
    default: FloodFillPixels16(&job, 1, 1); break;
  }
  UnlockBitmapPixels(&l);
}

// OpenCV's floodFill takes 1- and 3-channel 8-bit pictures: 3-byte pixels
// as they are, the others as the 3-byte (4-byte pixels) or 1-byte (2-byte)
// maze of the same size.
void BM_FloodFillMaze(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  int32_t format = kBenchFormats[state.range(1)];
  zvBitmap* ours = Maze(format, s.width, s.height);
  zvBitmap* theirs = Maze(PIXFMT_RGB24, s.width, s.height);
  cv::Mat mat(s.height, s.width, CV_8UC3, theirs->Planes[0], (size_t)theirs->BytesPerRow);
  cv::Mat gray;
  if (ours->BytesPerPixel == 2) cv::cvtColor(mat, gray, cv::COLOR_RGB2GRAY);
  cv::Mat& target = ours->BytesPerPixel == 2 ? gray : mat;
  bool flip = false, cvFlip = false;
  SideBySide(state, [&] { Fill(ours, (flip = !flip) ? kB : kA); },
             [&] {
               cvFlip = !cvFlip;
               cv::Scalar colour = target.channels() == 1 ? cv::Scalar(cvFlip ? 200 : 100)
                                                          : cv::Scalar(cvFlip ? 0xC0 : 0xE0, cvFlip ? 0x80 : 0xE0,
                                                                       cvFlip ? 0x40 : 0xE0);
               cv::floodFill(target, cv::Point(1, 1), colour, nullptr, cv::Scalar(), cv::Scalar(), 4);
             });
  char label[80];
  snprintf(label, sizeof label, "flood fill maze %dx%d fmt %d", s.width, s.height, format);
  state.SetLabel(label);
  DisposeBitmap(ours);
  DisposeBitmap(theirs);
}
BENCHMARK(BM_FloodFillMaze)->ArgsProduct({{0, 1}, {0, 1, 2}})->ArgNames({"size", "format"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
