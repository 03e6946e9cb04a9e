// The wide vector paths against the per-pixel rules, at every vector level
// this processor has: rows long enough for whole groups of 32 and 64 pixels,
// odd widths and offsets, random masks and weights, padded rows, all formats.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/alpha.h"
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

// Alpha bytes in stretches of 0, of 255 and of any weight.
zvPlane* MixedAlpha(int32_t w, int32_t h, TestRandom& rnd) {
  zvPlane* p = AllocChunkyPlane(w, h, 1);
  int32_t n = p->BytesPerRow * h;
  for (int32_t i = 0; i < n;) {
    uint32_t kind = rnd.Next() % 4, run = 1 + rnd.Next() % 20;
    for (uint32_t k = 0; k < run && i < n; k++, i++)
      p->Planes[0][i] = (uint8_t)(kind == 0 ? 0 : kind == 1 ? 255 : rnd.Next() >> 7);
  }
  return p;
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

TEST(VectorPaths, AlphaBlitsFollowTheBlendRule) {
  ForEachCpuLevel([](int32_t) {
    TestRandom rnd(99);
    for (int32_t f : kAllFormats)
      for (int round = 0; round < 8; round++) {
        int32_t sw = rnd.Range(40, 200), dw = rnd.Range(40, 200), h = rnd.Range(1, 3);
        zvBitmap* src = MakeRandomBitmap(f, sw, h, round);
        zvBitmap* dst = MakeRandomBitmap(f, dw, h, round + 31);
        zvBitmap* before = ConvertBitmap(dst, f);
        zvPlane* alpha = MixedAlpha(sw, h, rnd);
        int32_t sx = rnd.Range(0, 9), dx = rnd.Range(0, 9), w = rnd.Range(20, 200);
        BltAlphaBitMap(src, sx, 0, dst, dx, 0, w, h, alpha);
        for (int32_t i = 0; i < h; i++)
          for (int32_t x = 0; x < dw; x++) {
            int32_t j = x - dx;
            RefColour want = PixelAt(before, x, i);
            if (j >= 0 && j < w && sx + j < sw) {
              int32_t a = alpha->Planes[0][(size_t)i * alpha->BytesPerRow + sx + j];
              if (a == 255) want = PixelAt(src, sx + j, i);
              else if (a != 0) want = RefMove(f, want, PixelAt(src, sx + j, i), a);
            }
            ASSERT_TRUE(PixelAt(dst, x, i) == want) << "format " << f << " at " << x << "," << i;
          }
        ASSERT_TRUE(PaddingIntact(dst));
        FreePlane(alpha);
        for (zvBitmap* b : {src, dst, before}) DisposeBitmap(b);
      }
  });
}
