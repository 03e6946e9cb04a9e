// Alpha compositing: BltAlphaBitMap against pixman's OVER with the same
// picture (pixman's source is the premultiplied a8r8g8b8 form, its
// destination the pixman format with the same bytes per pixel).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include "bench/pixels/beside.h"
#include "bench/pixels/bench_pictures.h"
#include "gfx/alpha.h"
#include "gfx/plane.h"

// 2 sizes × 3 formats × 2 alpha kinds give 12 runs for each benchmark; range(2) nonzero selects
// the noisy alpha.
static void Args(benchmark::internal::Benchmark* b) {
  for (int size = 0; size < 2; size++)
    for (int format = 0; format < 3; format++)
      for (int noisy = 0; noisy < 2; noisy++) b->Args({size, format, noisy});
  b->ArgNames({"size", "format", "noisy"})->Unit(benchmark::kMicrosecond);
}

static void SetLabel(benchmark::State& state, const char* who) {
  BenchSize s = kBenchSizes[state.range(0)];
  char label[96];
  snprintf(label, sizeof label, "%s %dx%d fmt %d %s alpha", who, s.width, s.height,
           kBenchFormats[state.range(1)], state.range(2) ? "noisy" : "round");
  state.SetLabel(label);
  // Bytes are counted as 4 per pixel whatever the format, so a 100x100 picture counts 40000 bytes
  // each iteration even at 2 bytes per pixel.
  state.SetBytesProcessed((int64_t)state.iterations() * s.width * s.height * 4);
}

// pixman's OVER of the same picture into its format of the same bytes per pixel.
struct PixmanOver {
  // These vectors own the pixel memory that the pixman images point into; the destructor body
  // unrefs the images before the members are destroyed.
  std::vector<uint32_t> srcWords, dstWords;
  pixman_image_t* src;
  pixman_image_t* dst;
  // srcWords is filled in the initialiser list, so its data exists before pixman wraps it with a
  // stride of width*4.
  PixmanOver(BenchSize s, int32_t format, bool noisy) : srcWords(BenchPremultiplied(s.width, s.height, noisy)) {
    src = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.width, s.height, srcWords.data(), s.width * 4);
    // Format 11 maps to x8r8g8b8 (4 bytes), 8 to b8g8r8 (3 bytes), and any other to r5g6b5 (2
    // bytes).
    pixman_format_code_t dstFormat = format == 11 ? PIXMAN_x8r8g8b8 : format == 8 ? PIXMAN_b8g8r8 : PIXMAN_r5g6b5;
    int bytes = format == 11 ? 4 : format == 8 ? 3 : 2;
    // The row stride is rounded up to a multiple of 4 bytes; for example, width 101 at 3 bytes
    // gives 303, and (303+3)&~3 = 304.
    int stride = (s.width * bytes + 3) & ~3;
    // Each row holds stride/4 words, so the buffer is exactly stride*height bytes, filled with a
    // nonzero word.
    dstWords.assign((size_t)stride / 4 * s.height, 0x00808080);
    dst = pixman_image_create_bits(dstFormat, s.width, s.height, dstWords.data(), stride);
  }
  ~PixmanOver() {
    pixman_image_unref(src);
    pixman_image_unref(dst);
  }
  // Composites the whole picture from the origin with no mask.
  void Run(BenchSize s) { pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, s.width, s.height); }
};

// Ours, with pixman timed in the same run for the ratio.
static void BM_AlphaCompositeZv(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  int32_t format = kBenchFormats[state.range(1)];
  zvBitmap* src = BenchBitmap(format, s.width, s.height);
  zvBitmap* dst = BenchBitmap(format, s.width, s.height);
  zvPlane* alpha = BenchAlphaPlane(s.width, s.height, state.range(2));
  // Built with the same format and the same noisy setting as the alpha plane, so both sides blend
  // the same picture.
  PixmanOver pixman(s, format, state.range(2) != 0);
  // Ours is the first callable and pixman the second, under the name "pixman".
  TimeBeside(state, "pixman", [&] { BltAlphaBitMap(src, 0, 0, dst, 0, 0, s.width, s.height, alpha); },
             [&] { pixman.Run(s); });
  SetLabel(state, "zv");
  FreePlane(alpha);
  DisposeBitmap(src);
  DisposeBitmap(dst);
}
BENCHMARK(BM_AlphaCompositeZv)->Apply(Args);

// Times pixman alone with the same arguments, so its results line up with BM_AlphaCompositeZv.
static void BM_AlphaCompositePixman(benchmark::State& state) {
  BenchSize s = kBenchSizes[state.range(0)];
  PixmanOver pixman(s, kBenchFormats[state.range(1)], state.range(2) != 0);
  for (auto _ : state) {
    pixman.Run(s);
    benchmark::ClobberMemory();
  }
  SetLabel(state, "pixman");
}
BENCHMARK(BM_AlphaCompositePixman)->Apply(Args);
