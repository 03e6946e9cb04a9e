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
#include "tests/gfx/support/cpu_levels.h"

namespace {

// Bytes in stretches of `low`, of `high` and of noise (whole groups that
// are skipped or copied, and groups that are mixed).
void FillStretches(uint8_t* p, int32_t n, uint8_t low, uint8_t high, uint32_t longest, TestRandom& rnd) {
  // The index advances only in the inner loop, so each run is cut short where the buffer ends.
  for (int32_t i = 0; i < n;) {
    // Kind 0 writes `low`, kind 1 writes `high`, and kinds 2 and 3 write noise, so about half the
    // runs are mixed; each run is 1 to `longest` bytes long.
    uint32_t kind = rnd.Next() % 4, run = 1 + rnd.Next() % longest;
    for (uint32_t k = 0; k < run && i < n; k++, i++)
      p[i] = kind == 0 ? low : kind == 1 ? high : (uint8_t)(rnd.Next() >> 7);
  }
}

zvPlane* MixedMask(int32_t w, int32_t h, TestRandom& rnd) {
  zvPlane* m = AllocMaskPlane(nullptr, w, h, 1);
  // The fill covers BytesPerRow × h bytes, so the bytes past the width in each padded row get
  // random values too.
  FillStretches(m->Planes[0], m->BytesPerRow * h, 0, 0xFF, 12, rnd);
  return m;
}

zvPlane* MixedAlpha(int32_t w, int32_t h, TestRandom& rnd) {
  zvPlane* p = AllocChunkyPlane(w, h, 1);
  // Runs of 0 and 255 exercise the skip and copy cases, and the noise runs exercise real blends.
  FillStretches(p->Planes[0], p->BytesPerRow * h, 0, 255, 20, rnd);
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
        // The random source and destination offsets make the two rows start at different
        // alignments from each other.
        int32_t sx = rnd.Range(0, 17), dx = rnd.Range(0, 9), w = rnd.Range(30, 300);
        // The expected result starts from the destination's pixels before the blit, and only
        // masked pixels are overwritten.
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
            // j is the column inside the blit; for example, with dx = 3, x = 5 gives j = 2, and
            // any x below dx must keep its old pixel.
            int32_t j = x - dx;
            RefColour want = PixelAt(before, x, i);
            if (j >= 0 && j < w && sx + j < sw) {
              int32_t a = alpha->Planes[0][(size_t)i * alpha->BytesPerRow + sx + j];
              // Weight 255 copies the source, weight 0 keeps the old pixel, and any other weight
              // uses the reference blend.
              if (a == 255) want = PixelAt(src, sx + j, i);
              else if (a != 0) want = RefMove(f, want, PixelAt(src, sx + j, i), a);
            }
            // Every destination pixel is checked, including those outside the blitted span.
            ASSERT_TRUE(PixelAt(dst, x, i) == want) << "format " << f << " at " << x << "," << i;
          }
        ASSERT_TRUE(PaddingIntact(dst));
        FreePlane(alpha);
        for (zvBitmap* b : {src, dst, before}) DisposeBitmap(b);
      }
  });
}
