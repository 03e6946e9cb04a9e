// The transition pixel primitives, one frame per run, in frames per second
// at 640x480 and 1920x1080. The goal is a frame in under 8 ms (125 fps) on
// one core at 1920x1080.
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/geometry/side_by_side.h"
#include "bench/pixels/bench_pictures.h"
#include "gfx/plane.h"
#include "gfx/transition_pixels.h"

namespace {

// Row stride in pixels, padding included, as the jobs take it for bitmap planes; mask planes get
// BytesPerRow in bytes instead. A bitmap of 7680 bytes per row at 4 bytes per pixel gives 1920.
int32_t RowPixels(const zvBitmap* bm) { return bm->BytesPerRow / bm->BytesPerPixel; }

// range(0) picks the size and range(1) the format, both as indices. nw and old hold the benchmark
// picture, and out is a fresh bitmap that the routines write. All three are freed when the
// benchmark function returns.
struct Pictures {
  BenchSize size;
  int32_t format;
  zvBitmap* nw;
  zvBitmap* old;
  zvBitmap* out;
  // The row copy moves nw->BytesPerRow bytes into each row of old, so both bitmaps need one
  // stride; both come from BenchBitmap with the same format and size.
  explicit Pictures(benchmark::State& state)
      : size(kBenchSizes[state.range(0)]), format(kBenchFormats[state.range(1)]) {
    nw = BenchBitmap(format, size.width, size.height);
    old = BenchBitmap(format, size.width, size.height);
    out = AllocBitmap(size.width, size.height, format);
    // The old picture mirrored, so that the two differ everywhere.
    for (int32_t y = 0; y < size.height; y++)
      memcpy(old->Planes[0] + (size_t)y * old->BytesPerRow,
             nw->Planes[0] + (size_t)(size.height - 1 - y) * nw->BytesPerRow, (size_t)nw->BytesPerRow);
  }
  ~Pictures() {
    DisposeBitmap(nw);
    DisposeBitmap(old);
    DisposeBitmap(out);
  }
  // Call this after the timed loop, because the fps counter is built from state.iterations().
  void Label(benchmark::State& state, const char* what) {
    char label[96];
    snprintf(label, sizeof label, "%s %dx%d fmt %d", what, size.width, size.height, format);
    state.SetLabel(label);
    SetFramesPerSecond(state);
  }
};

void Args(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{0, 1}, {0, 1, 2}})->ArgNames({"size", "format"})->Unit(benchmark::kMicrosecond);
}

void BM_Pixelate(benchmark::State& state) {
  Pictures p(state);
  // block is stepped before each frame, so the frames use sizes 3, 4, ..., 25, then 2, 3, ...: a
  // cycle of 24 sizes.
  int32_t w = p.size.width, h = p.size.height, block = 2;
  zvPlane* mask = BenchMask(w, h, false);
  zvPlane* destMask = AllocMaskPlane(p.out, w, h, 1);
  // Bitmap planes take strides in pixels and mask planes in bytes. blockSize stays 0 until the
  // loop sets it.
  zvPixelateJob job = {{p.nw->Planes[0], p.out->Planes[0], mask->Planes[0], destMask->Planes[0], nullptr, nullptr,
                        RowPixels(p.nw), RowPixels(p.out), mask->BytesPerRow, destMask->BytesPerRow, 0, 0},
                       w, h, 0};
  int32_t bytes = p.nw->BytesPerPixel;
  for (auto _ : state) {
    // Block sizes 2 to 25 in turn, as PIXELZOOM runs them.
    job.blockSize = block = block >= 25 ? 2 : block + 1;
    if (bytes == 4) PixelateBlocks32(&job);
    else if (bytes == 3) PixelateBlocks24(&job);
    else PixelateBlocks16(&job);
    benchmark::ClobberMemory();
  }
  p.Label(state, "pixelate with mask, blocks 2-25");
  FreeMaskPlane(mask);
  FreeMaskPlane(destMask);
}
BENCHMARK(BM_Pixelate)->Apply(Args);

void BM_Reveal(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  size_t n = (size_t)s.width * s.height;
  std::vector<uint8_t> thresholds(n), done(n, 0);
  uint32_t rnd = 1;
  // Linear congruential step with its high bits taken modulo 255, so thresholds run from 0 to 254.
  // The first, from rnd = 1103527590, is 16838 % 255 = 8.
  for (auto& t : thresholds) t = (uint8_t)(((rnd = rnd * 1103515245u + 12345u) >> 16) % 255);
  zvPlane* source = BenchMask(s.width, s.height, false);
  zvPlane* reveal = AllocMaskPlane(nullptr, s.width, s.height, 1);
  zvRevealJob job = {source->Planes[0], reveal->Planes[0], s.width, s.height, source->BytesPerRow,
                     reveal->BytesPerRow, 0, thresholds.data(), done.data()};
  for (auto _ : state) {
    // The levels of DISSOLVE at NORMALSPEED, starting over when all is done.
    job.level += 4;
    if (job.level > 252) {
      job.level = 4;
      memset(done.data(), 0, n);
      memset(reveal->Planes[0], 0, (size_t)reveal->BytesPerRow * s.height);
    }
    RevealByThreshold(&job);
    benchmark::ClobberMemory();
  }
  char label[64];
  snprintf(label, sizeof label, "reveal %dx%d", s.width, s.height);
  state.SetLabel(label);
  SetFramesPerSecond(state);
  FreeMaskPlane(source);
  FreeMaskPlane(reveal);
}
BENCHMARK(BM_Reveal)->Arg(0)->Arg(1)->ArgNames({"size"})->Unit(benchmark::kMicrosecond);

void BM_RollStrips(benchmark::State& state) {
  Pictures p(state);
  // The band height k is h / 12 but at least 20: 40 at 480 rows and 90 at 1080.
  int32_t w = p.size.width, h = p.size.height, k = h / 12 < 20 ? 20 : h / 12;
  std::vector<int32_t> offsets(k + 1);
  // offsets[j] falls along an arccosine from near k down to 0 as j goes from 1 to k, and
  // offsets[0] stays 0. With k = 40, j = 1 gives trunc(2.824 * 40 / pi) = 35, j = 20 gives 20 and
  // j = 40 gives 0.
  for (int32_t j = 1; j <= k; j++) offsets[j] = (int32_t)std::trunc(std::acos(2.0 * j / k - 1) * k / M_PI);
  zvRollJob job = {{p.nw->Planes[0], p.out->Planes[0], nullptr, nullptr, nullptr, nullptr, RowPixels(p.nw),
                    RowPixels(p.out), 0, 0, 0, 0},
                   offsets.data(), w, h, 0, k, 0, p.nw->BytesPerPixel, 0, 0, 0};
  for (auto _ : state) {
    // position starts at 0, so the first cycle runs 2, 4, ..., h. After reaching h it restarts at
    // k, so later cycles run k, k + 2, ..., h (40 to 480 at 640x480).
    job.position = job.position >= h ? k : job.position + 2;
    CopyRollStrips(&job);
    benchmark::ClobberMemory();
  }
  p.Label(state, "roll strips (ROLLTOP band)");
}
BENCHMARK(BM_RollStrips)->Apply(Args);

void Wave(benchmark::State& state, int32_t type) {
  Pictures p(state);
  int32_t w = p.size.width, h = p.size.height, frames = 60;
  // The tables are sized for BuildWaveTables: h offsets per frame, one distance per pixel, and one
  // entry per column and per row.
  std::vector<int32_t> offsets((size_t)frames * h), distances((size_t)w * h), columns(w), rows(h);
  zvWaveJob job = {p.nw->Planes[0], p.old->Planes[0], p.out->Planes[0], RowPixels(p.nw), RowPixels(p.old),
                   RowPixels(p.out), offsets.data(), distances.data(), columns.data(), rows.data(), type, w, h, 0,
                   frames, p.format};
  // The tables are built once, before timing, so the loop times rendering alone.
  BuildWaveTables(&job, 30, 20);
  int32_t bytes = p.nw->BytesPerPixel;
  for (auto _ : state) {
    // Frames cycle from 1 to 59 and back to 1; frame 0 is never rendered.
    job.frame = job.frame >= frames - 1 ? 1 : job.frame + 1;
    if (bytes == 4) RenderWaveFrame32(&job);
    else if (bytes == 3) RenderWaveFrame24(&job);
    else RenderWaveFrame16(&job);
    benchmark::ClobberMemory();
  }
  p.Label(state, type == 1 ? "wave radial (WATER1)" : "wave horizontal (WATER3)");
}

void BM_WaveRadial(benchmark::State& state) { Wave(state, 1); }
BENCHMARK(BM_WaveRadial)->Apply(Args);
void BM_WaveHorizontal(benchmark::State& state) { Wave(state, 2); }
BENCHMARK(BM_WaveHorizontal)->Apply(Args);

// The swirl as the effect runs it, with the distance table (third argument
// 1), and from the falloff table alone (0).
void BM_Swirl(benchmark::State& state) {
  Pictures p(state);
  int32_t w = p.size.width, h = p.size.height;
  bool byDistance = state.range(2) != 0;
  std::vector<double> falloff((size_t)w * h), sine(ZV_SWIRL_STEPS), cosine(ZV_SWIRL_STEPS);
  std::vector<uint16_t> distances(byDistance ? (size_t)w * h : 0);
  zvSwirlJob job = {p.nw->Planes[0], p.old->Planes[0], p.out->Planes[0], RowPixels(p.nw), RowPixels(p.old),
                    RowPixels(p.out), falloff.data(), sine.data(), cosine.data(), w, h, 0, p.format,
                    byDistance ? distances.data() : nullptr};
  BuildSwirlTables(&job);
  int32_t bytes = p.nw->BytesPerPixel;
  for (auto _ : state) {
    // angle steps 8, 16, ..., 712 and then back to 8, giving 89 frames per cycle.
    job.angle = job.angle >= 712 ? 8 : job.angle + 8;
    if (bytes == 4) RenderSwirlFrame32(&job);
    else if (bytes == 3) RenderSwirlFrame24(&job);
    else RenderSwirlFrame16(&job);
    benchmark::ClobberMemory();
  }
  p.Label(state, byDistance ? "swirl (STRUDEL), distance table" : "swirl (STRUDEL), falloff only");
}
BENCHMARK(BM_Swirl)->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})->ArgNames({"size", "format", "distances"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
