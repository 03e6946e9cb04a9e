// Plain and masked blits against memcpy of the same bytes (the masked rows
// also time memcpy in the same run and report the ratio).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/pixels/beside.h"
#include "bench/pixels/bench_pictures.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

static void Args(benchmark::internal::Benchmark* b) {
  for (int size = 0; size < 2; size++)
    for (int format = 0; format < 3; format++) b->Args({size, format});
  b->ArgNames({"size", "format"})->Unit(benchmark::kMicrosecond);
}

static void MaskArgs(benchmark::internal::Benchmark* b) {
  for (int size = 0; size < 2; size++)
    for (int format = 0; format < 3; format++)
      for (int noisy = 0; noisy < 2; noisy++) b->Args({size, format, noisy});
  b->ArgNames({"size", "format", "noisy"})->Unit(benchmark::kMicrosecond);
}

// Labels a row and counts its bytes. Only the masked benchmarks have a third
// argument, so they say themselves whether their mask is noisy.
static void Bytes(benchmark::State& state, const char* who, bool noisy = false) {
  BenchSize s = kBenchSizes[state.range(0)];
  int32_t format = kBenchFormats[state.range(1)];
  char label[96];
  snprintf(label, sizeof label, "%s %dx%d fmt %d%s", who, s.width, s.height, format, noisy ? " noisy mask" : "");
  state.SetLabel(label);
  state.SetBytesProcessed((int64_t)state.iterations() * s.width * s.height * PixelFormatBytes(format));
}

static void BM_BlitPlain(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  zvBitmap* src = BenchBitmap(kBenchFormats[state.range(1)], s.width, s.height);
  zvBitmap* dst = BenchBitmap(kBenchFormats[state.range(1)], s.width, s.height);
  for (auto _ : state) {
    BlitBitmap(src, 0, 0, dst, 0, 0, s.width, s.height);
    benchmark::ClobberMemory();
  }
  Bytes(state, "BlitBitmap");
  DisposeBitmap(src);
  DisposeBitmap(dst);
}
BENCHMARK(BM_BlitPlain)->Apply(Args);

static void BM_BlitMasked(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  zvBitmap* src = BenchBitmap(kBenchFormats[state.range(1)], s.width, s.height);
  zvBitmap* dst = BenchBitmap(kBenchFormats[state.range(1)], s.width, s.height);
  zvPlane* mask = BenchMask(s.width, s.height, state.range(2));
  // memcpy of the same bytes in the same run, for the ratio.
  size_t n = (size_t)s.width * s.height * PixelFormatBytes(kBenchFormats[state.range(1)]);
  std::vector<uint8_t> a(n, 1), b(n, 2);
  TimeBeside(state, "memcpy", [&] { BlitMask(src, 0, 0, dst, 0, 0, s.width, s.height, mask); },
             [&] { memcpy(b.data(), a.data(), n); });
  Bytes(state, "BlitMask", state.range(2) != 0);
  FreeMaskPlane(mask);
  DisposeBitmap(src);
  DisposeBitmap(dst);
}
BENCHMARK(BM_BlitMasked)->Apply(MaskArgs);

static void BM_Memcpy(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  size_t n = (size_t)s.width * s.height * PixelFormatBytes(kBenchFormats[state.range(1)]);
  std::vector<uint8_t> a(n, 1), b(n, 2);
  for (auto _ : state) {
    memcpy(b.data(), a.data(), n);
    benchmark::ClobberMemory();
  }
  Bytes(state, "memcpy");
}
BENCHMARK(BM_Memcpy)->Apply(Args);
