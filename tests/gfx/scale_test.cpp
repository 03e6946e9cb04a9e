/*
 * Checks ScalePixels. Scale fills a zvScaleJob with the source and destination planes, strides in
 * pixels, and two caller-owned tables, then runs it. The expected values come from SampleAt, which
 * maps a destination column or row to a 16.16 source position using a closed-form step. SmoothRef
 * blends four neighbours with the per-channel bilinear rule. Masks are checked as point-sampled,
 * alpha as point-sampled or interpolated, and one test repeats the smooth path at every CPU vector
 * level.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/geometry.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "tests/gfx/support/bitmap_factory.h"
#include "tests/gfx/support/cpu_levels.h"
#include "tests/gfx/support/plane_factory.h"

namespace {

// Source position and fraction of destination column (row) j, from the
// closed form j * step rather than from the tables.
struct Sample {
  int32_t pos, frac;
};

Sample SampleAt(int32_t j, int32_t source, int32_t dest, bool smooth) {
  // Smoothing spreads source - 1 across the destination, so the last column stays before the last
  // source pixel. For 2 to 4 the step is 16384 (quarter steps). Without smoothing the step is
  // 32768, so columns 0, 0, 1, 1 are sampled.
  int32_t extent = smooth ? source - 1 : source;
  // The step is truncated from the double, not rounded.
  int64_t step = (int64_t)((double)extent * 65536.0 / dest);
  int64_t p = j * step;
  return {(int32_t)(p >> 16), (int32_t)(p & 0xFFFF)};
}

int Lerp(int a, int b, int f) { return a + (int)(((int64_t)f * (b - a)) >> 16); }

// The bilinear rule on one channel; neighbours outside the picture repeat
// the edge (their weight is 0 whenever that happens).
int BilinearRef(const int v[4], int fx, int fy) {
  int top = Lerp(v[0], v[1], fx) & 0xFF, bottom = Lerp(v[2], v[3], fx) & 0xFF;
  return Lerp(top, bottom, fy);
}

RefColour SmoothRef(const zvBitmap* bm, Sample sx, Sample sy) {
  // The right and lower neighbours are clamped to the last column and row.
  int32_t x1 = sx.pos + 1 < bm->Width ? sx.pos + 1 : sx.pos, y1 = sy.pos + 1 < bm->Height ? sy.pos + 1 : sy.pos;
  RefColour p[4] = {PixelAt(bm, sx.pos, sy.pos), PixelAt(bm, x1, sy.pos), PixelAt(bm, sx.pos, y1), PixelAt(bm, x1, y1)};
  int r[4], g[4], b[4];
  for (int k = 0; k < 4; k++) { r[k] = p[k].r; g[k] = p[k].g; b[k] = p[k].b; }
  // Alpha is 0 in the reference, as the smooth path gives it.
  return RefColour{0, (uint8_t)BilinearRef(r, sx.frac, sy.frac), (uint8_t)BilinearRef(g, sx.frac, sy.frac),
                   (uint8_t)BilinearRef(b, sx.frac, sy.frac)};
}

struct Scaled {
  zvBitmap* bitmap;
  zvPlane* mask;
  zvPlane* alpha;
};

// Scales the whole of src (with the planes given) to dw x dh.
Scaled Scale(const zvBitmap* src, const zvPlane* mask, const zvPlane* alpha, int32_t dw, int32_t dh, bool smooth) {
  // A mask or alpha plane is allocated for the destination only when the caller passes one for the
  // source.
  Scaled out = {MakeTestBitmap(src->Format, dw, dh), mask ? AllocMaskPlane(nullptr, dw, dh, 1) : nullptr,
                alpha ? AllocChunkyPlane(dw, dh, 1) : nullptr};
  // The x and y tables have dw + 1 and dh + 1 entries and stay alive until ScalePixels returns.
  std::vector<int32_t> xt(dw + 1), yt(dh + 1);
  // Zero-initialised, so the mask and alpha fields stay null and 0 when those planes are absent.
  zvScaleJob job = {};
  job.sourcePixels = src->Planes[0];
  job.destPixels = out.bitmap->Planes[0];
  if (mask) {
    job.sourceMask = mask->Planes[0];
    job.destMask = out.mask->Planes[0];
    job.sourceMaskBytesPerRow = mask->BytesPerRow;
    job.destMaskBytesPerRow = out.mask->BytesPerRow;
  }
  if (alpha) {
    job.sourceAlpha = alpha->Planes[0];
    job.destAlpha = out.alpha->Planes[0];
    job.sourceAlphaBytesPerRow = alpha->BytesPerRow;
    job.destAlphaBytesPerRow = out.alpha->BytesPerRow;
  }
  job.sourceWidth = src->Width;
  job.sourceHeight = src->Height;
  job.destWidth = dw;
  job.destHeight = dh;
  job.sourceRowPixels = src->BytesPerRow / src->BytesPerPixel;
  job.destRowPixels = out.bitmap->BytesPerRow / out.bitmap->BytesPerPixel;
  job.format = src->Format;
  job.bytesPerPixel = src->BytesPerPixel;
  job.xTable = xt.data();
  job.yTable = yt.data();
  job.smooth = smooth;
  ScalePixels(&job);
  return out;
}

void Free(Scaled& s) {
  DisposeBitmap(s.bitmap);
  FreeMaskPlane(s.mask);
  FreePlane(s.alpha);
}

::testing::AssertionResult PixelIs(const zvBitmap* bm, int32_t x, int32_t y, const std::vector<uint8_t>& bytes) {
  // bytes.size() bytes are compared. On a mismatch up to four bytes of each side are printed, with
  // 0 shown past the pixel size.
  if (memcmp(BitmapPixel(bm, x, y), bytes.data(), bytes.size()) == 0) return ::testing::AssertionSuccess();
  char text[120];
  const uint8_t* p = BitmapPixel(bm, x, y);
  snprintf(text, sizeof text, "format %d pixel (%d, %d): %02x %02x %02x %02x, expected %02x %02x %02x %02x", bm->Format,
           x, y, p[0], p[1], bm->BytesPerPixel > 2 ? p[2] : 0, bm->BytesPerPixel > 3 ? p[3] : 0, bytes[0], bytes[1],
           bytes.size() > 2 ? bytes[2] : 0, bytes.size() > 3 ? bytes[3] : 0);
  return ::testing::AssertionFailure() << text;
}

std::vector<uint8_t> BytesAt(const zvBitmap* bm, int32_t x, int32_t y) {
  const uint8_t* p = BitmapPixel(bm, x, y);
  return std::vector<uint8_t>(p, p + bm->BytesPerPixel);
}

struct Sizes {
  int32_t sw, sh, dw, dh;
};

const Sizes kSizes[] = {{2, 1, 4, 1},   {5, 3, 11, 7}, {13, 9, 4, 3},  {1, 5, 6, 2},   {7, 1, 3, 9},
                        {16, 16, 16, 16}, {37, 9, 61, 20}, {64, 30, 17, 41}, {3, 3, 1, 1}, {40, 2, 40, 5}};

}  // namespace

TEST(ScalePixels, TwoPixelsToFourWithoutSmoothing) {
  for (int32_t f : kAllFormats) {
    zvBitmap* src = MakeRandomBitmap(f, 2, 1, 7);
    Scaled out = Scale(src, nullptr, nullptr, 4, 1, false);
    // With step 32768, columns 0 and 1 land on source 0 and columns 2 and 3 on source 1.
    const int32_t from[4] = {0, 0, 1, 1};
    for (int32_t j = 0; j < 4; j++) EXPECT_TRUE(PixelIs(out.bitmap, j, 0, BytesAt(src, from[j], 0)));
    EXPECT_TRUE(PaddingIntact(out.bitmap));
    Free(out);
    DisposeBitmap(src);
  }
}

TEST(ScalePixels, TwoPixelsToFourWithSmoothingTakeQuarterSteps) {
  // ARGB32 keeps 8 bits, so the quarters show exactly: 0, 0.25, 0.5, 0.75
  // of the way from 0 to 200 (and from 100 down to 0); alpha becomes 0.
  zvBitmap* src = MakeTestBitmap(PIXFMT_ARGB32, 2, 1);
  SetPixelAt(src, 0, 0, RefColour{9, 0, 100, 40});
  SetPixelAt(src, 1, 0, RefColour{9, 200, 0, 40});
  Scaled out = Scale(src, nullptr, nullptr, 4, 1, true);
  // Blue stays at 40 and the source alpha 9 becomes 0 in every output pixel.
  const uint8_t red[4] = {0, 50, 100, 150}, green[4] = {100, 75, 50, 25};
  for (int32_t j = 0; j < 4; j++) EXPECT_EQ(PixelAt(out.bitmap, j, 0), (RefColour{0, red[j], green[j], 40})) << j;
  Free(out);
  DisposeBitmap(src);
}

TEST(ScalePixels, SameSizeWithoutSmoothingCopiesThePicture) {
  for (int32_t f : kAllFormats) {
    zvBitmap* src = MakeRandomBitmap(f, 23, 7, 3);
    Scaled out = Scale(src, nullptr, nullptr, 23, 7, false);
    EXPECT_TRUE(SamePixels(out.bitmap, src));
    Free(out);
    DisposeBitmap(src);
  }
}

TEST(ScalePixels, OnePixelWideSourceCopiesItsColumn) {
  for (int32_t f : kAllFormats) {
    zvBitmap* src = MakeRandomBitmap(f, 1, 4, 5);
    Scaled out = Scale(src, nullptr, nullptr, 9, 4, true);
    // ex = 0: every column is column 0 as the rows interpolate it.
    for (int32_t y = 0; y < 4; y++) {
      // With one source column the extent is 0, so every column samples position 0 with fraction
      // 0. The rows still blend: 4 to 4 smooth has step 49152, so row 1 reads row 0 with fraction
      // 49152.
      std::vector<uint8_t> want = EncodedPixel(f, SmoothRef(src, Sample{0, 0}, SampleAt(y, 4, 4, true)));
      for (int32_t x = 0; x < 9; x++) EXPECT_TRUE(PixelIs(out.bitmap, x, y, want));
    }
    Free(out);
    DisposeBitmap(src);
  }
}

TEST(ScalePixels, EveryFormatFollowsTheSamplingRules) {
  for (int32_t f : kAllFormats)
    for (const Sizes& s : kSizes)
      for (int smooth = 0; smooth < 2; smooth++) {
        zvBitmap* src = MakeRandomBitmap(f, s.sw, s.sh, 11 + s.sw);
        Scaled out = Scale(src, nullptr, nullptr, s.dw, s.dh, smooth);
        for (int32_t i = 0; i < s.dh; i++)
          for (int32_t j = 0; j < s.dw; j++) {
            Sample sx = SampleAt(j, s.sw, s.dw, smooth), sy = SampleAt(i, s.sh, s.dh, smooth);
            // Each pixel is compared either with the encoded bilinear reference or with the raw
            // bytes of the point-sampled source pixel.
            std::vector<uint8_t> want = smooth ? EncodedPixel(f, SmoothRef(src, sx, sy)) : BytesAt(src, sx.pos, sy.pos);
            ASSERT_TRUE(PixelIs(out.bitmap, j, i, want)) << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh
                                                         << (smooth ? " smooth" : "");
          }
        EXPECT_TRUE(PaddingIntact(out.bitmap));
        Free(out);
        DisposeBitmap(src);
      }
}

// Rows long enough for the wide paths (groups of 8 and 16 columns, with the
// rest), up and down, at every vector level.
TEST(ScalePixels, EveryVectorLevelFollowsTheSmoothRule) {
  // The widths cover both shrinking and growing, with rows long enough for groups of 8 and 16
  // columns and leftover columns.
  const Sizes wide[] = {{100, 5, 77, 7}, {45, 4, 133, 9}, {67, 3, 67, 6}, {200, 2, 41, 3}};
  // The lambda runs once for each level; it ignores the level argument.
  ForEachCpuLevel([&](int32_t) {
    for (int32_t f : kAllFormats)
      for (const Sizes& s : wide) {
        zvBitmap* src = MakeRandomBitmap(f, s.sw, s.sh, 5 + s.dw);
        Scaled out = Scale(src, nullptr, nullptr, s.dw, s.dh, true);
        for (int32_t i = 0; i < s.dh; i++)
          for (int32_t j = 0; j < s.dw; j++) {
            Sample sx = SampleAt(j, s.sw, s.dw, true), sy = SampleAt(i, s.sh, s.dh, true);
            ASSERT_TRUE(PixelIs(out.bitmap, j, i, EncodedPixel(f, SmoothRef(src, sx, sy))))
                << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh;
          }
        EXPECT_TRUE(PaddingIntact(out.bitmap));
        Free(out);
        DisposeBitmap(src);
      }
  });
}

TEST(ScalePixels, MasksArePointSampledAndAlphaInterpolated) {
  for (const Sizes& s : kSizes)
    for (int smooth = 0; smooth < 2; smooth++) {
      zvBitmap* src = MakeRandomBitmap(PIXFMT_RGB16, s.sw, s.sh, 2);
      zvPlane* mask = RandomMask(s.sw, s.sh, 3);
      zvPlane* alpha = RandomAlpha(s.sw, s.sh, 4);
      Scaled withMask = Scale(src, mask, nullptr, s.dw, s.dh, smooth);
      Scaled withAlpha = Scale(src, nullptr, alpha, s.dw, s.dh, smooth);
      for (int32_t i = 0; i < s.dh; i++)
        for (int32_t j = 0; j < s.dw; j++) {
          Sample sx = SampleAt(j, s.sw, s.dw, smooth), sy = SampleAt(i, s.sh, s.dh, smooth);
          // The mask bit comes from the top-left sample position, even when smoothing.
          ASSERT_EQ(MaskBitAt(withMask.mask, j, i), MaskBitAt(mask, sx.pos, sy.pos)) << j << "," << i;
          int32_t x1 = sx.pos + 1 < s.sw ? sx.pos + 1 : sx.pos, y1 = sy.pos + 1 < s.sh ? sy.pos + 1 : sy.pos;
          int v[4] = {PlaneByteAt(alpha, sx.pos, sy.pos), PlaneByteAt(alpha, x1, sy.pos), PlaneByteAt(alpha, sx.pos, y1),
                      PlaneByteAt(alpha, x1, y1)};
          // Smoothing blends the four clamped alpha neighbours; otherwise the top-left byte is
          // used.
          int want = smooth ? BilinearRef(v, sx.frac, sy.frac) : v[0];
          ASSERT_EQ(PlaneByteAt(withAlpha.alpha, j, i), want) << j << "," << i;
        }
      Free(withMask);
      Free(withAlpha);
      FreeMaskPlane(mask);
      FreePlane(alpha);
      DisposeBitmap(src);
    }
}

TEST(ScalePixels, AMaskWinsOverAnAlphaChannel) {
  zvBitmap* src = MakeRandomBitmap(PIXFMT_RGB24, 6, 6, 2);
  zvPlane* mask = RandomMask(6, 6, 3);
  zvPlane* alpha = RandomAlpha(6, 6, 4);
  Scaled out = Scale(src, mask, alpha, 9, 9, true);
  // When a mask is given too, each of the first 9 * 9 alpha bytes comes out 0.
  for (int32_t i = 0; i < 9 * 9; i++) EXPECT_EQ(out.alpha->Planes[0][i], 0);
  Free(out);
  FreeMaskPlane(mask);
  FreePlane(alpha);
  DisposeBitmap(src);
}
