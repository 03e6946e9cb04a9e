// The wide vector paths against the per-pixel rules, at every vector level
// this processor has: rows long enough for whole groups of 32 and 64 pixels,
// odd widths and offsets, random masks and weights, padded rows, all formats.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/cpu_level.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"

namespace {

// Runs fn once per vector level up to the one found, then lifts the cap.
template <typename Fn>
void ForEachCpuLevel(Fn fn) {
  LimitCpuLevel(-1);
  int32_t top = CpuLevel();
  for (int32_t level = ZV_CPU_BASE; level <= top; level++) {
    LimitCpuLevel(level);
    SCOPED_TRACE(::testing::Message() << "vector level " << level);
    fn(level);
  }
  LimitCpuLevel(-1);
}

// Mask bytes of every kind: long clear and set stretches (whole groups that
// are skipped or copied) and noise.
zvPlane* MixedMask(int32_t w, int32_t h, TestRandom& rnd) {
  zvPlane* m = AllocMaskPlane(nullptr, w, h, 1);
  int32_t n = m->BytesPerRow * h;
  for (int32_t i = 0; i < n;) {
    uint32_t kind = rnd.Next() % 4, run = 1 + rnd.Next() % 12;
    for (uint32_t k = 0; k < run && i < n; k++, i++)
      m->Planes[0][i] = (uint8_t)(kind == 0 ? 0 : kind == 1 ? 0xFF : rnd.Next() >> 5);
  }
  return m;
}

}  // namespace

TEST(VectorPaths, MaskedBlitsTakeExactlyTheMaskedPixels) {
  ForEachCpuLevel([](int32_t) {
    TestRandom rnd(4242);
    for (int32_t f : kAllFormats)
      for (int round = 0; round < 12; round++) {
        int32_t sw = rnd.Range(64, 300), dw = rnd.Range(64, 300), h = rnd.Range(1, 4);
        zvBitmap* src = MakeRandomBitmap(f, sw, h, round);
        zvBitmap* dst = MakeRandomBitmap(f, dw, h, round + 77);
        zvPlane* mask = MixedMask(sw, h, rnd);
        int32_t sx = rnd.Range(0, 17), dx = rnd.Range(0, 9), w = rnd.Range(30, 300);
        zvBitmap* want = ConvertBitmap(dst, f);
        for (int32_t i = 0; i < h; i++)
          for (int32_t j = 0; j < w && sx + j < sw && dx + j < dw; j++)
            if (MaskBit(mask->Planes[0] + (size_t)i * mask->BytesPerRow, sx + j))
              SetPixelAt(want, dx + j, i, PixelAt(src, sx + j, i));
        BlitMask(src, sx, 0, dst, dx, 0, w, h, mask);
        ASSERT_TRUE(SamePixels(dst, want)) << "format " << f << " round " << round;
        ASSERT_TRUE(PaddingIntact(dst));
        DisposeBitmap(src);
        DisposeBitmap(dst);
        DisposeBitmap(want);
        FreeMaskPlane(mask);
      }
  });
}
