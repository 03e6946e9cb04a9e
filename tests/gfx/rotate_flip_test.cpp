/*
 * Checks RotatePixels and FlipPixels in every pixel format. Rotate builds a zvRotateJob from a
 * source image and fresh destination planes, with 16.16 sine and cosine steps taken from the angle
 * and the scale. ExpectRotation then works out the fixed-point source position for each
 * destination pixel and checks the colour, mask bit and alpha byte against point sampling or
 * bilinear blending. FlipCopy copies an image and flips the copy with FlipPixels; the flip test
 * compares one flip with the mirrored source and checks that two flips give the source back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/geometry.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "tests/gfx/support/bitmap_factory.h"
#include "tests/gfx/support/plane_factory.h"

namespace {

// A bitmap with an optional one-bit mask plane and an optional byte-per-pixel alpha plane; either
// plane may be null. Free releases all three.
struct Image {
  zvBitmap* bitmap;
  zvPlane* mask;
  zvPlane* alpha;
};

void Free(Image& im) {
  DisposeBitmap(im.bitmap);
  FreeMaskPlane(im.mask);
  FreePlane(im.alpha);
}

// Row stride in pixels, which is how both job types take the bitmap stride.
int32_t RowPixels(const zvBitmap* bm) { return bm->BytesPerRow / bm->BytesPerPixel; }

// Rotates src into a new cleared image of dw x dh; the destination gets a
// mask when the source has one or has neither plane, an alpha plane when the
// source has one.
Image Rotate(const Image& src, int32_t dw, int32_t dh, double degrees, double scale, bool interpolate) {
  Image out = {MakeTestBitmap(src.bitmap->Format, dw, dh), nullptr, nullptr};
  if (src.mask || !src.alpha) out.mask = AllocMaskPlane(nullptr, dw, dh, 1);
  if (src.alpha) out.alpha = AllocChunkyPlane(dw, dh, 1);
  // k is the fixed-point step per destination pixel. Scale 2 gives k = 32768, half a source pixel
  // per step, so the picture doubles. At 0 degrees sin is 0 and cos gives k.
  double k = 65536.0 / scale, a = degrees * M_PI / 180.0;
  zvRotateJob job = {{src.bitmap->Planes[0],
                      out.bitmap->Planes[0],
                      src.mask ? src.mask->Planes[0] : nullptr,
                      out.mask ? out.mask->Planes[0] : nullptr,
                      src.alpha ? src.alpha->Planes[0] : nullptr,
                      out.alpha ? out.alpha->Planes[0] : nullptr,
                      RowPixels(src.bitmap),
                      RowPixels(out.bitmap),
                      src.mask ? src.mask->BytesPerRow : 0,
                      out.mask ? out.mask->BytesPerRow : 0,
                      src.alpha ? src.alpha->BytesPerRow : 0,
                      out.alpha ? out.alpha->BytesPerRow : 0},
                     src.bitmap->Width,
                     src.bitmap->Height,
                     dw,
                     dh,
                     interpolate,
                     src.bitmap->Format,
                     src.bitmap->BytesPerPixel,
                     (int32_t)std::lround(k * std::sin(a)),
                     (int32_t)std::lround(k * std::cos(a))};
  RotatePixels(&job);
  EXPECT_TRUE(PaddingIntact(out.bitmap));
  return out;
}

// Clamps v into 0..hi.
int Clamp(int64_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : (int)v; }
// f is a 16-bit fraction; the arithmetic shift floors negative products. For example Lerp(100, 0,
// 32768) = 100 + (-3276800 >> 16) = 50.
int Lerp(int a, int b, int f) { return a + (int)(((int64_t)f * (b - a)) >> 16); }
int BilinearRef(const int v[4], int fx, int fy) {
  // The horizontal results are cut to 8 bits before the vertical blend.
  int top = Lerp(v[0], v[1], fx) & 0xFF, bottom = Lerp(v[2], v[3], fx) & 0xFF;
  return Lerp(top, bottom, fy);
}

// The rule written out per destination pixel.
void ExpectRotation(const Image& src, const Image& out, double degrees, double scale, bool interpolate) {
  const zvBitmap* s = src.bitmap;
  int64_t sw = s->Width, sh = s->Height, dw = out.bitmap->Width, dh = out.bitmap->Height;
  double k = 65536.0 / scale, a = degrees * M_PI / 180.0;
  int64_t sn = std::lround(k * std::sin(a)), cs = std::lround(k * std::cos(a)), m = dw / 2, l = dh / 2;
  std::vector<uint8_t> zero(4, 0);
  for (int64_t t = 0; t < dh; t++)
    for (int64_t i = 0; i < dw; i++) {
      // This aligns the destination centre (m, l) with the source centre. At 0 degrees and scale 1
      // it reduces to (sw - dw) * 32768 + i * 65536; for sw 4, dw 5 and i 0 that gives X = -32768,
      // so E = -1.
      int64_t X = (sw - dw) * 32768 + m * 65536 + cs * (i - m) + sn * (l - t);
      int64_t Y = (sh - dh) * 32768 + l * 65536 + sn * (i - m) - cs * (l - t);
      int64_t E = X >> 16, F = Y >> 16;
      // When interpolating, positions down to -65536 are drawn because their right or lower
      // neighbour is still inside the picture. Point sampling needs X and Y to be at least 0.
      bool drawn = interpolate ? X >= -65536 && Y >= -65536 && E < sw && F < sh : X >= 0 && Y >= 0 && E < sw && F < sh;
      const uint8_t* got = BitmapPixel(out.bitmap, (int32_t)i, (int32_t)t);
      // E = -1 is clamped to column 0, which is the read the mask-clamp test depends on.
      int e0 = Clamp(E, (int32_t)sw - 1), f0 = Clamp(F, (int32_t)sh - 1);
      if (!drawn) {
        // Pixels outside the mapping keep the cleared destination: zero colour bytes, no mask bit
        // and zero alpha.
        ASSERT_EQ(memcmp(got, zero.data(), (size_t)s->BytesPerPixel), 0) << i << "," << t;
        if (out.mask) {
          ASSERT_FALSE(MaskBitAt(out.mask, (int32_t)i, (int32_t)t));
        }
        if (out.alpha) {
          ASSERT_EQ(PlaneByteAt(out.alpha, (int32_t)i, (int32_t)t), 0);
        }
        continue;
      }
      if (out.mask) {
        // The mask is always point-sampled from the clamped top-left neighbour, even when
        // interpolating. With no source mask, every drawn pixel gets its bit set.
        bool want = src.mask ? MaskBitAt(src.mask, e0, f0) : true;
        ASSERT_EQ(MaskBitAt(out.mask, (int32_t)i, (int32_t)t), want) << i << "," << t;
      }
      if (!interpolate) {
        ASSERT_EQ(memcmp(got, BitmapPixel(s, e0, f0), (size_t)s->BytesPerPixel), 0) << i << "," << t;
        if (out.alpha) {
          ASSERT_EQ(PlaneByteAt(out.alpha, (int32_t)i, (int32_t)t), PlaneByteAt(src.alpha, e0, f0));
        }
        continue;
      }
      int e1 = Clamp(E + 1, (int32_t)sw - 1), f1 = Clamp(F + 1, (int32_t)sh - 1);
      int fx = (int)(X & 0xFFFF), fy = (int)(Y & 0xFFFF);
      // Neighbours E+1 and F+1 are clamped at the last column and row.
      RefColour p[4] = {PixelAt(s, e0, f0), PixelAt(s, e1, f0), PixelAt(s, e0, f1), PixelAt(s, e1, f1)};
      int r[4], g[4], b[4];
      for (int n = 0; n < 4; n++) { r[n] = p[n].r; g[n] = p[n].g; b[n] = p[n].b; }
      // The reference has alpha 0 and is encoded into the source format before the byte-wise
      // compare.
      RefColour want = {0, (uint8_t)BilinearRef(r, fx, fy), (uint8_t)BilinearRef(g, fx, fy),
                        (uint8_t)BilinearRef(b, fx, fy)};
      ASSERT_EQ(memcmp(got, EncodedPixel(s->Format, want).data(), (size_t)s->BytesPerPixel), 0)
          << "format " << s->Format << " " << i << "," << t;
      if (out.alpha) {
        int v[4] = {PlaneByteAt(src.alpha, e0, f0), PlaneByteAt(src.alpha, e1, f0), PlaneByteAt(src.alpha, e0, f1),
                    PlaneByteAt(src.alpha, e1, f1)};
        ASSERT_EQ(PlaneByteAt(out.alpha, (int32_t)i, (int32_t)t), BilinearRef(v, fx, fy));
      }
    }
}

struct Case {
  int32_t sw, sh, dw, dh;
  double degrees, scale;
};

// The cases cover unchanged size, 90 degrees with width and height swapped, negative and over-180
// angles, shrinking and growing scales, and a 1 x 1 source.
const Case kCases[] = {{9, 7, 9, 7, 0, 1},       {9, 7, 7, 9, 90, 1},    {20, 11, 26, 23, 30, 1},
                       {20, 11, 30, 30, -135, 1.3}, {33, 17, 21, 19, 200, 0.7}, {1, 1, 3, 3, 45, 2},
                       {2, 9, 12, 12, 77, 1.1},   {40, 25, 60, 50, 315, 1.5}};

}  // namespace

TEST(RotatePixels, ByZeroCopiesThePicture) {
  for (int32_t f : kAllFormats) {
    Image src = {MakeRandomBitmap(f, 13, 6, 3), nullptr, nullptr};
    Image out = Rotate(src, 13, 6, 0, 1, false);
    EXPECT_TRUE(SamePixels(out.bitmap, src.bitmap));
    // Interpolated, the colours are the same and 32-bit alpha bytes become 0.
    Image smooth = Rotate(src, 13, 6, 0, 1, true);
    for (int32_t y = 0; y < 6; y++)
      for (int32_t x = 0; x < 13; x++) {
        RefColour c = PixelAt(src.bitmap, x, y);
        c.a = 0;
        ASSERT_EQ(PixelAt(smooth.bitmap, x, y), c);
      }
    Free(out);
    Free(smooth);
    Free(src);
  }
}

TEST(RotatePixels, EveryFormatFollowsTheMappingRule) {
  for (int32_t f : kAllFormats)
    for (const Case& c : kCases)
      for (int interpolate = 0; interpolate < 2; interpolate++) {
        Image src = {MakeRandomBitmap(f, c.sw, c.sh, 5 + f), nullptr, nullptr};
        Image out = Rotate(src, c.dw, c.dh, c.degrees, c.scale, interpolate);
        ExpectRotation(src, out, c.degrees, c.scale, interpolate);
        Free(out);
        Free(src);
      }
}

// 2-byte pictures are widened before turning unless the destination is much
// smaller than the source: both roads follow the rule.
TEST(RotatePixels, SmallDestinationsOfLargeSourcesFollowTheRule) {
  const Case small[] = {{40, 30, 12, 10, 30, 0.4}, {50, 9, 8, 5, 200, 1}, {41, 40, 29, 29, 10, 1}};
  for (int32_t f : kAllFormats)
    for (const Case& c : small) {
      Image src = {MakeRandomBitmap(f, c.sw, c.sh, 7 + f), nullptr, nullptr};
      Image out = Rotate(src, c.dw, c.dh, c.degrees, c.scale, true);
      ExpectRotation(src, out, c.degrees, c.scale, true);
      Free(out);
      Free(src);
    }
}

TEST(RotatePixels, MaskAndAlphaFollowThePixels) {
  for (const Case& c : kCases)
    for (int interpolate = 0; interpolate < 2; interpolate++) {
      // The mask case uses a 32-bit format and the alpha case a 24-bit one, so the two planes are
      // checked on different pixel sizes.
      Image withMask = {MakeRandomBitmap(PIXFMT_BGRA32, c.sw, c.sh, 1), RandomMask(c.sw, c.sh, 2), nullptr};
      Image withAlpha = {MakeRandomBitmap(PIXFMT_RGB24, c.sw, c.sh, 1), nullptr, RandomAlpha(c.sw, c.sh, 3)};
      Image a = Rotate(withMask, c.dw, c.dh, c.degrees, c.scale, interpolate);
      Image b = Rotate(withAlpha, c.dw, c.dh, c.degrees, c.scale, interpolate);
      ExpectRotation(withMask, a, c.degrees, c.scale, interpolate);
      ExpectRotation(withAlpha, b, c.degrees, c.scale, interpolate);
      Free(a);
      Free(b);
      Free(withMask);
      Free(withAlpha);
    }
}

TEST(RotatePixels, MaskReadLeftOfTheSourceIsClamped) {
  // 4 wide into 5 wide at angle 0: column 0 maps to X = -32768, drawn when
  // interpolating; its mask bit comes from source column 0, not column -1.
  Image src = {MakeRandomBitmap(PIXFMT_RGB16, 4, 2, 1), AllocMaskPlane(nullptr, 4, 2, 1), nullptr};
  // Sets bit 0, the leftmost column, in every mask row.
  for (int32_t y = 0; y < 2; y++) SetMaskBit(src.mask->Planes[0] + y * src.mask->BytesPerRow, 0, true);
  Image out = Rotate(src, 5, 2, 0, 1, true);
  EXPECT_TRUE(MaskBitAt(out.mask, 0, 0));
  ExpectRotation(src, out, 0, 1, true);
  Free(out);
  Free(src);
}

namespace {

Image FlipCopy(const Image& src, bool mirror) {
  // ConvertBitmap into the source's own format gives the bitmap that FlipPixels changes in place,
  // so src stays as it was for comparison.
  Image im = {ConvertBitmap(src.bitmap, src.bitmap->Format), nullptr, nullptr};
  int32_t w = src.bitmap->Width, h = src.bitmap->Height;
  if (src.mask) {
    im.mask = AllocMaskPlane(nullptr, w, h, 1);
    memcpy(im.mask->Planes[0], src.mask->Planes[0], (size_t)src.mask->BytesPerRow * h);
  }
  if (src.alpha) {
    im.alpha = AllocChunkyPlane(w, h, 1);
    memcpy(im.alpha->Planes[0], src.alpha->Planes[0], (size_t)w * h);
  }
  // This buffer is passed as the job's last field. It is one mask row long, or one byte when there
  // is no mask.
  std::vector<uint8_t> buffer(im.mask ? im.mask->BytesPerRow : 1);
  zvFlipJob job = {im.bitmap->Planes[0],
                   w,
                   h,
                   RowPixels(im.bitmap),
                   im.mask ? im.mask->Planes[0] : nullptr,
                   im.mask ? im.mask->BytesPerRow : 0,
                   im.alpha ? im.alpha->Planes[0] : nullptr,
                   im.alpha ? im.alpha->BytesPerRow : 0,
                   mirror,
                   im.bitmap->BytesPerPixel,
                   buffer.data()};
  FlipPixels(&job);
  return im;
}

}  // namespace

TEST(FlipPixels, MirrorsPixelsMaskAndAlpha) {
  for (int32_t f : kAllFormats)
    for (int32_t w : {1, 3, 8, 17})
      for (int mirror = 0; mirror < 2; mirror++) {
        // Odd widths give height 6 and width 8 gives height 5.
        int32_t h = 5 + w % 2;
        Image src = {MakeRandomBitmap(f, w, h, 9), RandomMask(w, h, 4), RandomAlpha(w, h, 5)};
        Image once = FlipCopy(src, mirror);
        for (int32_t y = 0; y < h; y++)
          for (int32_t x = 0; x < w; x++) {
            // mirror reverses the columns; otherwise the rows are reversed and the columns stay
            // put.
            int32_t fx = mirror ? w - 1 - x : x, fy = mirror ? y : h - 1 - y;
            ASSERT_EQ(memcmp(BitmapPixel(once.bitmap, x, y), BitmapPixel(src.bitmap, fx, fy), (size_t)RefBytes(f)), 0);
            ASSERT_EQ(MaskBitAt(once.mask, x, y), MaskBitAt(src.mask, fx, fy));
            ASSERT_EQ(PlaneByteAt(once.alpha, x, y), PlaneByteAt(src.alpha, fx, fy));
          }
        EXPECT_TRUE(PaddingIntact(once.bitmap));
        // Flipping the flipped copy the same way must give back the source bitmap, mask and alpha
        // byte for byte.
        Image twice = FlipCopy(once, mirror);
        EXPECT_TRUE(SamePixels(twice.bitmap, src.bitmap));
        EXPECT_EQ(memcmp(twice.mask->Planes[0], src.mask->Planes[0], (size_t)src.mask->BytesPerRow * h), 0);
        EXPECT_EQ(memcmp(twice.alpha->Planes[0], src.alpha->Planes[0], (size_t)w * h), 0);
        Free(once);
        Free(twice);
        Free(src);
      }
}
