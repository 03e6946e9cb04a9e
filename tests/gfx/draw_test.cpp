/*
 * Tests rectangle fills, single-pixel plot and read, and line drawing in every pixel format. Each
 * test builds bitmaps with the support factory, draws into them, and checks every pixel against an
 * expectation worked out in the test. That expectation is a quantised colour, a copy taken before
 * drawing, or the same line drawn in a larger bitmap. The tests also check that row padding is
 * left untouched. Pen colours go through a pen table set by SetPenColor, which FillRectPen and
 * ReadPixelColor both consult.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gfx/bytes.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"

TEST(Fill, RectanglesInEveryFormatClipped) {
  TestRandom rnd(5);
  for (int32_t f : kAllFormats)
    for (int round = 0; round < 20; round++) {
      zvBitmap* bm = MakeRandomBitmap(f, 15, 11, round);
      zvBitmap* before = ConvertBitmap(bm, f);
      // The ranges reach past every side of the 15x11 bitmap and include zero and negative sizes,
      // so clipping and empty rectangles are both exercised.
      int32_t x = rnd.Range(-20, 20), y = rnd.Range(-20, 20), w = rnd.Range(-2, 30), h = rnd.Range(-2, 30);
      uint32_t colour = rnd.Next();
      FillRectRGB(bm, x, y, w, h, colour);
      // The expected colour is the 0xRRGGBB fill value with alpha 0, quantised to format f.
      RefColour c = RefQuantise(f, RefColour{0, (uint8_t)(colour >> 16), (uint8_t)(colour >> 8), (uint8_t)colour});
      for (int32_t py = 0; py < 11; py++)
        for (int32_t px = 0; px < 15; px++) {
          // When w or h is zero or negative no pixel counts as inside, so the whole bitmap must
          // still equal the copy taken before the fill.
          bool inside = px >= x && px < x + w && py >= y && py < y + h;
          ASSERT_TRUE(PixelAt(bm, px, py) == (inside ? c : PixelAt(before, px, py))) << f;
        }
      ASSERT_TRUE(PaddingIntact(bm));
      DisposeBitmap(bm);
      DisposeBitmap(before);
    }
}

TEST(Fill, PensIntoPixelsMasksAndPlanes) {
  SetPenColor(1, 0xFFFFFF);
  SetPenColor(300, 0x102030);  // pen numbers wrap at 256
  // Pen 300 lands on 44, because 300 - 256 = 44.
  EXPECT_EQ(PenColor(44), 0x102030u);
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_BGR24, 5, 5, 1);
  FillRectPen(bm, 1, 1, 2, 2, 44);
  EXPECT_TRUE(PixelAt(bm, 1, 1) == (RefColour{0, 0x10, 0x20, 0x30}));
  // The last argument picks the result: 1 maps the stored colour back to its pen number, and 0
  // returns the 0xRRGGBB colour.
  EXPECT_EQ(ReadPixelColor(bm, 2, 2, 1), 44u);
  EXPECT_EQ(ReadPixelColor(bm, 2, 2, 0), 0x102030u);
  zvPlane* mask = AllocMaskPlane(nullptr, 20, 3, 1);
  // The rectangle is clipped to rows 1 and 2. Masks hold one bit per pixel with the leftmost pixel
  // in the top bit, so x 2..7 give 0x3F and x 8..11 give 0xF0.
  FillRectPen(mask, 2, 1, 10, 5, 1);
  EXPECT_EQ(mask->Planes[0][mask->BytesPerRow], 0x3F);
  EXPECT_EQ(mask->Planes[0][mask->BytesPerRow + 1], 0xF0);
  EXPECT_EQ(mask->Planes[0][0], 0);
  FillRectPen(mask, 3, 0, 2, 3, 0);
  // Pen 0 clears x 3 and 4 (bits 0x10 and 0x08) in row 2: 0x3F & ~0x18 = 0x27.
  EXPECT_EQ(mask->Planes[0][2 * mask->BytesPerRow], 0x27);
  zvPlane* plane = AllocChunkyPlane(4, 2, 1);
  // Clipped to x 0..1 in row 1 only. Index 4 is the first byte of row 1 of this 4-pixel-wide
  // chunky plane.
  FillRectPen(plane, -1, 1, 3, 9, 77);
  EXPECT_EQ(plane->Planes[0][4], 77);
  EXPECT_EQ(plane->Planes[0][5], 77);
  EXPECT_EQ(plane->Planes[0][6], 0);
  EXPECT_EQ(plane->Planes[0][0], 0);
  FreePlane(plane);
  FreeMaskPlane(mask);
  DisposeBitmap(bm);
}

TEST(Pixel, PlotAndReadInEveryFormat) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeTestBitmap(f, 7, 3);
    PlotPixel(bm, 6, 2, 0xFF8844, 0);
    RefColour want = RefQuantise(f, RefColour{0, 0xFF, 0x88, 0x44});
    EXPECT_TRUE(PixelAt(bm, 6, 2) == want);
    uint32_t read = ReadPixelColor(bm, 6, 2, 0);
    EXPECT_EQ(read, (uint32_t)want.r << 16 | (uint32_t)want.g << 8 | want.b);
    // Any coordinate outside 0..6 by 0..2 reads as 0.
    EXPECT_EQ(ReadPixelColor(bm, 7, 2, 0), 0u);
    EXPECT_EQ(ReadPixelColor(bm, -1, 0, 0), 0u);
    EXPECT_EQ(ReadPixelColor(bm, 0, 3, 0), 0u);
    // Plots outside the bitmap must write nothing, which the padding check below confirms.
    PlotPixel(bm, 7, 0, 0xFFFFFF, 0);
    PlotPixel(bm, 0, -1, 0xFFFFFF, 0);
    EXPECT_TRUE(PaddingIntact(bm));
    DisposeBitmap(bm);
  }
  EXPECT_EQ(ReadPixelColor(nullptr, 0, 0, 0), 0u);
}

TEST(Pixel, ThirtyTwoBitPixelsReadTheirColourWhateverTheirAlpha) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_ARGB32, 2, 1);
  SetPixelAt(bm, 0, 0, RefColour{0x7F, 1, 2, 3});
  // Alpha 0x7F is ignored on read: only the low 24 bits come back.
  EXPECT_EQ(ReadPixelColor(bm, 0, 0, 0), 0x010203u);
  PlotPixel(bm, 0, 0, 0xFF040506, 0);
  EXPECT_EQ(LoadBE32(BitmapPixel(bm, 0, 0)), 0x00040506u);  // computed pixels get alpha 0
  DisposeBitmap(bm);
}

TEST(Pixel, PensOnMasks) {
  zvPlane* mask = AllocMaskPlane(nullptr, 16, 2, 1);
  PlotPixel(mask, 9, 1, 1, 1);
  EXPECT_EQ(ReadPixelColor(mask, 9, 1, 1), 1u);
  EXPECT_EQ(ReadPixelColor(mask, 8, 1, 1), 0u);
  // x = 9 sits in byte 1 of row 1 as bit 0x40.
  EXPECT_EQ(mask->Planes[0][mask->BytesPerRow + 1], 0x40);
  PlotPixel(mask, 9, 1, 0, 1);
  EXPECT_EQ(ReadPixelColor(mask, 9, 1, 1), 0u);
  // x = 16 is one past the width, so neither pixel bits nor row padding change.
  PlotPixel(mask, 16, 0, 1, 1);
  EXPECT_EQ(mask->Planes[0][2] | mask->Planes[0][3], 0);  // the padding bits stay clear
  FreeMaskPlane(mask);
}

namespace {

// Lines here are drawn in pure green, so a nonzero green channel marks a pixel the line touched.
std::set<std::pair<int, int>> LitPixels(const zvBitmap* bm) {
  std::set<std::pair<int, int>> lit;
  for (int32_t y = 0; y < bm->Height; y++)
    for (int32_t x = 0; x < bm->Width; x++)
      if (PixelAt(bm, x, y).g) lit.insert({x, y});
  return lit;
}

}  // namespace

TEST(Line, BothEndsAndOnePixelPerMajorStep) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB24, 10, 5);
  DrawLineRGB(bm, 0, 0, 6, 2, 0x00FF00);
  // x is the major axis, so there are seven pixels, one per x step from 0 to 6, and both endpoints
  // are included.
  std::set<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}};
  EXPECT_EQ(LitPixels(bm), want);
  FillRectRGB(bm, 0, 0, 10, 5, 0);
  DrawLineRGB(bm, 3, 4, 3, 0, 0x00FF00);
  // A vertical line drawn upwards covers y 4 down to 0 inclusive.
  EXPECT_EQ(LitPixels(bm).size(), 5u);
  FillRectRGB(bm, 0, 0, 10, 5, 0);
  DrawLineRGB(bm, 4, 2, 4, 2, 0x00FF00);
  // A zero-length line still plots its single point.
  EXPECT_EQ(LitPixels(bm), (std::set<std::pair<int, int>>{{4, 2}}));
  DisposeBitmap(bm);
}

TEST(Line, ClippedLinesDrawExactlyTheVisiblePartOfTheWholeLine) {
  TestRandom rnd(31);
  for (int round = 0; round < 300; round++) {
    int32_t x1 = rnd.Range(-60, 70), y1 = rnd.Range(-60, 70), x2 = rnd.Range(-60, 70), y2 = rnd.Range(-60, 70);
    // The same line in a large bitmap, shifted, and in a small one.
    zvBitmap* big = MakeTestBitmap(PIXFMT_RGB24, 200, 200);
    zvBitmap* small = MakeTestBitmap(PIXFMT_RGB24, 11, 9);
    // Coordinates run from -60 to 70, so adding 80 places the whole line inside the 200x200 bitmap
    // (20..150) with no clipping.
    DrawLineRGB(big, x1 + 80, y1 + 80, x2 + 80, y2 + 80, 0x00FF00);
    DrawLineRGB(small, x1, y1, x2, y2, 0x00FF00);
    std::set<std::pair<int, int>> want;
    for (auto p : LitPixels(big))
      if (p.first - 80 >= 0 && p.first - 80 < 11 && p.second - 80 >= 0 && p.second - 80 < 9)
        want.insert({p.first - 80, p.second - 80});
    // Clipping must not shift the pixel path: the small bitmap must show exactly the big bitmap's
    // pixels that fall in its 11x9 window.
    ASSERT_EQ(LitPixels(small), want) << x1 << "," << y1 << " " << x2 << "," << y2;
    ASSERT_TRUE(PaddingIntact(small));
    DisposeBitmap(big);
    DisposeBitmap(small);
  }
}

TEST(Line, VeryLongLinesAreClippedNotWalked) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB16, 50, 20);
  // Walking from INT32_MIN to INT32_MAX would take about 2^32 steps. The test expects all 50
  // pixels of row 7 to be lit all the same.
  DrawLineRGB(bm, INT32_MIN, 7, INT32_MAX, 7, 0x00FF00);
  int lit = 0;
  for (int32_t x = 0; x < 50; x++) lit += PixelAt(bm, x, 7).g != 0;
  EXPECT_EQ(lit, 50);
  DrawLineRGB(bm, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0x00FF00);
  EXPECT_NE(PixelAt(bm, 0, 0).g, 0);
  EXPECT_NE(PixelAt(bm, 19, 19).g, 0);
  EXPECT_TRUE(PaddingIntact(bm));
  DisposeBitmap(bm);
}
