// The benchmark pictures.
#include "bench/pixels/bench_pictures.h"

#include <cmath>

#include "gfx/argb.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

const BenchSize kBenchSizes[2] = {{640, 480}, {1920, 1080}};
// Benchmarks index these with state.range(1), and the values go to BenchBitmap as its format.
const int32_t kBenchFormats[3] = {11, 8, 4};

uint32_t BenchColour(int32_t x, int32_t y) {
  // Red and green scale to 1919 and 1079 whatever the picture size, so at 640 wide red reaches
  // only 639 * 255 / 1919 = 84. Blue is (x * 7 + y * 13) & 0xFF, which gives 20 at (1, 1).
  uint32_t r = (uint32_t)(x * 255 / 1919) & 0xFF, g = (uint32_t)(y * 255 / 1079) & 0xFF;
  uint32_t b = (uint32_t)((x * 7 + y * 13) & 0xFF);
  return r << 16 | g << 8 | b;
}

static uint32_t Noise(int32_t x, int32_t y) {
  uint32_t v = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ v >> 15;
}

uint8_t BenchAlpha(int32_t x, int32_t y, int32_t width, int32_t height, bool noisy) {
  if (noisy) return (uint8_t)(Noise(x, y) >> 8);
  // d is the distance from the centre, with the ellipse's half-axes counted as 1. The centre gives
  // a = 3.83, clamped to 255, and d = 1 gives 0.5, so 127.
  double dx = (x - width / 2.0) / (width / 2.0), dy = (y - height / 2.0) / (height / 2.0);
  double d = std::sqrt(dx * dx + dy * dy);
  double a = (1.15 - d) / 0.3;  // opaque inside 0.85, transparent beyond 1.15
  return (uint8_t)(a <= 0 ? 0 : a >= 1 ? 255 : a * 255);
}

zvBitmap* BenchBitmap(int32_t format, int32_t width, int32_t height) {
  uint8_t* argb = AllocARGB(width, height);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) SetARGBWord(argb, (size_t)y * width + x, BenchColour(x, y));
  zvBitmap* bm = AllocBitmap(width, height, format);
  WriteARGBToBitmap(argb, 0, 0, width * 4, bm, 0, 0, width, height);
  FreeARGB(argb);
  return bm;
}

zvPlane* BenchAlphaPlane(int32_t width, int32_t height, bool noisy) {
  zvPlane* p = AllocChunkyPlane(width, height, 1);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) p->Planes[0][(size_t)y * p->BytesPerRow + x] = BenchAlpha(x, y, width, height, noisy);
  return p;
}

zvPlane* BenchMask(int32_t width, int32_t height, bool noisy) {
  zvPlane* m = AllocMaskPlane(nullptr, width, height, 1);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      bool on = noisy ? (Noise(x, y) & 0x100) != 0 : BenchAlpha(x, y, width, height, false) >= 128;
      // Bits are stored most significant first, so x = 10 sets 0x20 in byte 1. Only set bits are
      // written. The round mask is on where alpha is at least 128, just inside d = 1.
      if (on) m->Planes[0][(size_t)y * m->BytesPerRow + (x >> 3)] |= (uint8_t)(0x80 >> (x & 7));
    }
  return m;
}

std::vector<uint32_t> BenchPremultiplied(int32_t width, int32_t height, bool noisy) {
  std::vector<uint32_t> words((size_t)width * height);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      uint32_t c = BenchColour(x, y), a = BenchAlpha(x, y, width, height, noisy);
      // Each channel is scaled by a / 255, so 255 at a = 128 becomes 128.
      uint32_t r = (c >> 16) * a / 255, g = (c >> 8 & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
      words[(size_t)y * width + x] = a << 24 | r << 16 | g << 8 | b;
    }
  return words;
}

std::vector<BenchPosition> BenchPositions(int32_t count, int32_t width, int32_t height, int32_t side) {
  std::vector<BenchPosition> p(count);
  uint32_t v = 12345;
  for (BenchPosition& q : p) {
    v = v * 1103515245u + 12345u;
    // v >> 8 is below 2^24, so the cast stays non-negative and x lands between 0 and width - side
    // - 1. The fixed seed gives the same places on every call.
    q.x = int32_t(v >> 8) % (width - side);
    v = v * 1103515245u + 12345u;
    q.y = int32_t(v >> 8) % (height - side);
  }
  return p;
}
