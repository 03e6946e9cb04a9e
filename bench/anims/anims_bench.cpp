// A 640x480 8-plane IFF ANIM whose frames each repaint 10% of the picture,
// played in order through both anim-file back ends (every frame delivered
// as ARGB words), beside a full decode of one ByteRun1 ILBM frame of the same
// picture to ARGB words, in one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/argb.h"
#include "gfx/pixel_convert.h"
#include "pictures/iff_anim.h"
#include "platform/pictures/anim_file.h"
#include "pictures/picture_decode.h"
#include "player/support/anim_writer.h"

namespace {

enum { kWidth = 640, kHeight = 480, kFrames = 25 };

uint32_t Next(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 16;
}

// Bands of pens with noise; each later frame repaints a 203 x 151 rectangle
// (10% of the picture) at a new place with new pens.
const AnimSpec& Spec() {
  static AnimSpec spec = [] {
    AnimSpec s;
    s.first.width = kWidth, s.first.height = kHeight, s.first.planes = 8, s.first.compression = 1;
    for (uint32_t i = 0; i < 256; i++) s.first.palette.push_back(i * 0x010101u ^ (i << 16));
    uint32_t seed = 7;
    std::vector<uint32_t> pens((size_t)kWidth * kHeight);
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++)
        pens[(size_t)y * kWidth + x] = (x / 40 + y / 30) % 2 ? (uint32_t)(y / 2) : Next(&seed) & 0xFF;
    s.first.pixels = pens;
    for (int k = 1; k < kFrames; k++) {
      int x0 = (int)(Next(&seed) % (kWidth - 203)), y0 = (int)(Next(&seed) % (kHeight - 151));
      for (int y = y0; y < y0 + 151; y++)
        for (int x = x0; x < x0 + 203; x++) pens[(size_t)y * kWidth + x] = Next(&seed) & 0xFF;
      s.frames.push_back(pens);
    }
    return s;
  }();
  return spec;
}

std::string AnimPath() {
  static std::string path = [] {
    char name[] = "/tmp/zv_bench_animXXXXXX";
    int fd = mkstemp(name);
    std::vector<uint8_t> bytes = WriteAnim(Spec());
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) std::abort();
    close(fd);
    std::atexit([] { unlink(AnimPath().c_str()); });
    return std::string(name);
  }();
  return path;
}

using Open = int32_t (*)(const char*, zvAnimHandle**, int32_t*, int32_t*, int32_t*);

void PlayFrames(benchmark::State& state, Open open) {
  zvAnimHandle* h = nullptr;
  int32_t w, hh, frames;
  if (open(AnimPath().c_str(), &h, &w, &hh, &frames) != 0) std::abort();
  int32_t n = 0;
  for (auto _ : state) {
    uint8_t* argb = ReadAnimFrame(h, n);
    if (argb == nullptr) std::abort();
    benchmark::DoNotOptimize(argb);
    FreeARGB(argb);
    n = (n + 1) % frames;
  }
  CloseAnimFile(h);
}

void BM_DeltaFramesReader(benchmark::State& state) { PlayFrames(state, ReaderOpenAnimFile); }
void BM_DeltaFramesDatatype(benchmark::State& state) { PlayFrames(state, DatatypeOpenAnimFile); }

// The peer: frame 0 as a whole ILBM picture, unpacked, turned into pens and
// looked up in its palette.
void BM_FullIlbmFrame(benchmark::State& state) {
  std::vector<uint8_t> ilbm = WriteIlbm(Spec().first);
  std::vector<uint8_t> argb((size_t)kWidth * kHeight * 4);
  for (auto _ : state) {
    zvDecodedPicture picture = {};
    if (DecodeIlbmPicture(ilbm.data(), ilbm.size(), ZV_DECODE_PIXELS, &picture) != 0) std::abort();
    PaletteToARGB(picture.pens, argb.data(), picture.palette, kWidth, kHeight, kWidth, 0);
    benchmark::DoNotOptimize(argb.data());
    FreeDecodedPicture(&picture);
  }
}

BENCHMARK(BM_DeltaFramesReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeltaFramesDatatype)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullIlbmFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
