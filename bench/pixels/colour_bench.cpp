// Gradients, tint and blend on whole pictures.
#include <benchmark/benchmark.h>

#include "bench/pixels/bench_pictures.h"
#include "gfx/colour_ops.h"
#include "gfx/pixel_format.h"

// Registers every pair of size index 0..1 and format index 0..2, six runs per benchmark; the
// indices select entries of kBenchSizes and kBenchFormats, so those tables need at least 2 and 3
// entries.
static void Args(benchmark::internal::Benchmark* b) {
  for (int size = 0; size < 2; size++)
    for (int format = 0; format < 3; format++) b->Args({size, format});
  b->ArgNames({"size", "format"})->Unit(benchmark::kMicrosecond);
}

static void Label(benchmark::State& state, const char* what) {
  BenchSize s = kBenchSizes[state.range(0)];
  char label[96];
  // The label shows the format value taken from kBenchFormats, not its index.
  snprintf(label, sizeof label, "%s %dx%d fmt %d", what, s.width, s.height, kBenchFormats[state.range(1)]);
  state.SetLabel(label);
}

// The bitmap is allocated once, outside the timed loop, so only DrawGradient over the whole
// picture is measured; ClobberMemory keeps its writes from being optimised away.
static void Gradient(benchmark::State& state, int32_t angle, const char* what) {
  BenchSize s = kBenchSizes[state.range(0)];
  zvBitmap* bm = BenchBitmap(kBenchFormats[state.range(1)], s.width, s.height);
  for (auto _ : state) {
    DrawGradient(bm, 0, 0, s.width, s.height, 0x102030, 0xF0C080, angle);
    benchmark::ClobberMemory();
  }
  // The label is set after the loop and before the bitmap is freed.
  Label(state, what);
  DisposeBitmap(bm);
}

static void BM_GradientVertical(benchmark::State& state) { Gradient(state, 0, "gradient 0"); }
BENCHMARK(BM_GradientVertical)->Apply(Args);
static void BM_GradientHorizontal(benchmark::State& state) { Gradient(state, 90, "gradient 90"); }
BENCHMARK(BM_GradientHorizontal)->Apply(Args);
static void BM_GradientAngled(benchmark::State& state) { Gradient(state, 33, "gradient 33"); }
BENCHMARK(BM_GradientAngled)->Apply(Args);

static void BM_Tint(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  zvBitmap* bm = BenchBitmap(kBenchFormats[state.range(1)], s.width, s.height);
  zvBitmapLock l;
  LockBitmapPixels(bm, &l);
  zvTintJob job = {l.base, 0, 0, s.width, s.height, 0x3080C0, 100, l.rowPixels, l.format};
  // For 2-byte pixels the colour is converted once to an RGB16 pixel value, outside the loop; 3-
  // and 4-byte pixels take the RGB value unchanged.
  if (l.bytesPerPixel == 2) job.colour = ColorToPixel(job.colour, PIXFMT_RGB16);
  // The routine is chosen by bytes per pixel: 4 uses the 32-bit one, 3 the 24-bit one, and any
  // other size the 16-bit one.
  for (auto _ : state) {
    if (l.bytesPerPixel == 4) TintPixels32(&job);
    else if (l.bytesPerPixel == 3) TintPixels24(&job);
    else TintPixels16(&job);
    benchmark::ClobberMemory();
  }
  Label(state, "tint");
  // The lock is released before the bitmap it refers to is disposed.
  UnlockBitmapPixels(&l);
  DisposeBitmap(bm);
}
BENCHMARK(BM_Tint)->Apply(Args);

static void BM_Blend(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  zvBitmap* src = BenchBitmap(kBenchFormats[state.range(1)], s.width, s.height);
  zvBitmap* dst = BenchBitmap(kBenchFormats[state.range(1)], s.width, s.height);
  zvBitmapLock sl, dl;
  LockBitmapPixels(src, &sl);
  LockBitmapPixels(dst, &dl);
  // Source and destination keep their own row lengths, sl.rowPixels and dl.rowPixels, because each
  // bitmap is locked separately.
  zvBlendJob job = {sl.base, dl.base, nullptr, 0, s.width, s.height, 90, sl.rowPixels, dl.rowPixels, 0, dl.format};
  for (auto _ : state) {
    // Dispatch goes by the destination's bytes per pixel; both bitmaps were made with the same
    // format, so the source matches.
    if (dl.bytesPerPixel == 4) BlendPixels32(&job);
    else if (dl.bytesPerPixel == 3) BlendPixels24(&job);
    else BlendPixels16(&job);
    benchmark::ClobberMemory();
  }
  Label(state, "blend");
  UnlockBitmapPixels(&sl);
  UnlockBitmapPixels(&dl);
  DisposeBitmap(src);
  DisposeBitmap(dst);
}
BENCHMARK(BM_Blend)->Apply(Args);
