/*
 * Tests DrawGradient against hand-worked values and against LiteralGradient, an integer form of
 * the gradient rule computed one pixel at a time. The tests cover angle normalisation, the four
 * quadrants, every pixel format, clipping, huge rectangles and null or empty input. The file ends
 * with TileBrush tests, which install a brush lookup through the global TileBrushLookup hook and
 * reset it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "gfx/colour_ops.h"
#include "gfx/pixel_format.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"

namespace {

// Reads a pixel as 0xRRGGBB.
uint32_t Colour(const zvBitmap* bm, int32_t x, int32_t y) { return ReadPixelColor(bm, x, y, 0); }

}  // namespace

TEST(Gradient, AngleZeroRunsFromTopToBottom) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB24, 3, 4);
  DrawGradient(bm, 0, 0, 3, 4, 0x000000, 0xFFFFFF, 0);
  // At angle 0 the level index K equals y, and each channel is 255 * y / 4: 0, 63, 127, 191. The
  // last row never reaches `to`.
  const uint32_t rows[4] = {0x000000, 0x3F3F3F, 0x7F7F7F, 0xBFBFBF};
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 3; x++) EXPECT_EQ(Colour(bm, x, y), rows[y]) << x << "," << y;
  DisposeBitmap(bm);
}

TEST(Gradient, AngleNinetyCountsInStepsOfTheHeight) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_ARGB32, 2, 4);
  DrawGradient(bm, 0, 0, 2, 4, 0x000000, 0xFFFFFF, 90);
  EXPECT_EQ(Colour(bm, 0, 3), 0x000000u);
  // At 90 degrees K = x * h / W = 1 * 4 / 2 = 2, giving 255 * 2 / 4 = 127 = 0x7F.
  EXPECT_EQ(Colour(bm, 1, 0), 0x7F7F7Fu);
  DrawGradient(bm, 0, 0, 2, 3, 0x000000, 0xFFFFFF, 90);
  // With height 3, K = 1 * 3 / 2 = 1, giving 255 / 3 = 85 = 0x55.
  EXPECT_EQ(Colour(bm, 1, 2), 0x555555u);  // K = 1 of 3
  DisposeBitmap(bm);
}

TEST(Gradient, AnglesAreNormalised) {
  const int32_t same[][2] = {{0, 360}, {0, -360}, {270, -90}, {45, 405}, {10, -350}, {0, 720}};
  for (auto& pair : same) {
    zvBitmap* a = MakeTestBitmap(PIXFMT_RGB16, 13, 7);
    zvBitmap* b = MakeTestBitmap(PIXFMT_RGB16, 13, 7);
    DrawGradient(a, 0, 0, 13, 7, 0x102030, 0xF0E0D0, pair[0]);
    DrawGradient(b, 0, 0, 13, 7, 0x102030, 0xF0E0D0, pair[1]);
    EXPECT_TRUE(SamePixels(a, b)) << pair[0] << " and " << pair[1];
    DisposeBitmap(a);
    DisposeBitmap(b);
  }
}

TEST(Gradient, DirectionsOfTheFourQuadrants) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB24, 8, 8);
  struct Case { int32_t angle; int32_t fx, fy, tx, ty; uint32_t first, last; };
  // Where the gradient starts and ends, and the red found there: angles above
  // 90 up to 270 count from the far side, one step past `from` up to `to`.
  const Case cases[] = {{0, 3, 0, 3, 7, 0x00, 0xDF}, {90, 0, 3, 7, 3, 0x00, 0xDF},
                        {180, 3, 7, 3, 0, 0x1F, 0xFF}, {270, 7, 3, 0, 3, 0x1F, 0xFF},
                        {45, 0, 0, 7, 7, 0x00, 0xDF}, {315, 7, 0, 0, 7, 0x00, 0xDF}};
  for (const Case& c : cases) {
    DrawGradient(bm, 0, 0, 8, 8, 0x000000, 0xFF0000, c.angle);
    EXPECT_EQ(Colour(bm, c.fx, c.fy) >> 16, c.first) << c.angle;
    EXPECT_EQ(Colour(bm, c.tx, c.ty) >> 16, c.last) << c.angle;
  }
  DrawGradient(bm, 0, 0, 8, 8, 0x000000, 0xFF0000, 180);
  // At 180 degrees K = h - y, so row y holds 255 * (8 - y) / 8. Row 0 is the full 0xFF and row 7
  // is 0x1F.
  for (int32_t y = 0; y < 8; y++) EXPECT_EQ(Colour(bm, 5, y) >> 16, 255u * (8 - y) / 8) << y;
  DisposeBitmap(bm);
}

// The rule as written, one division per pixel.
static uint32_t LiteralGradient(int32_t angle, int64_t W, int64_t h, int64_t x, int64_t y, uint32_t from,
                                uint32_t to) {
  // Negative angles are mapped into 0..360, for example -90 to 270 and -360 to 360. The next line
  // turns 360 into 0.
  int32_t a = angle < 0 ? 360 - (-angle) % 360 : angle;
  a %= 360;
  // Casting truncates toward zero, so at 90 degrees c becomes 0 rather than a tiny negative value,
  // and at 180 degrees s becomes 0.
  int64_t s = (int64_t)(255 * std::sin(a * M_PI / 180)), c = (int64_t)(-255 * std::cos(a * M_PI / 180));
  int64_t E, G0, D, F0;
  // Each quadrant picks the sign of E, the base G0, the row direction D and the row origin F0.
  // From 91 to 270 degrees the rows count back from F0 = h.
  if (a <= 90) { E = h; G0 = 0; D = 1; F0 = 0; }
  else if (a <= 180) { E = -h; G0 = 0; D = -1; F0 = h; }
  else if (a <= 270) { E = h; G0 = h; D = -1; F0 = h; }
  else { E = -h; G0 = h; D = 1; F0 = 0; }
  // H is the common divisor. J is the numerator at pixel (x, y), and each step in x adds `step`.
  int64_t H = W * s - c * E, step = s * E * D;
  int64_t J = G0 * W * s - (F0 + D * y) * c * E + x * step;
  int64_t K = J / H;
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int64_t f = from >> shift & 0xFF, t = to >> shift & 0xFF;
    // Each channel is interpolated as f + (t - f) * K / h, multiplying before dividing. When t < f
    // the division truncates toward zero.
    out |= (uint32_t)(f + (t - f) * K / h) << shift;
  }
  return out;
}

TEST(Gradient, EveryAngleFollowsTheRuleAsWritten) {
  for (int32_t angle = -720; angle <= 720; angle += 7)
    for (auto size : {std::pair<int, int>{23, 9}, {5, 31}, {1, 1}, {64, 2}}) {
      zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB24, size.first, size.second);
      DrawGradient(bm, 0, 0, size.first, size.second, 0x0A4B8C, 0xF5B47A, angle);
      for (int32_t y = 0; y < size.second; y++)
        for (int32_t x = 0; x < size.first; x++)
          ASSERT_EQ(Colour(bm, x, y), LiteralGradient(angle, size.first, size.second, x, y, 0x0A4B8C, 0xF5B47A))
              << "angle " << angle << " at " << x << "," << y << " of " << size.first << "x" << size.second;
      DisposeBitmap(bm);
    }
}

TEST(Gradient, EveryLayoutAndEveryAngle) {
  for (int32_t f : kAllFormats)
    for (int32_t angle = -30; angle < 400; angle += 37)
      EXPECT_TRUE(SameAsCanonical(f, [&](zvBitmap* d, zvBitmap*) { DrawGradient(d, 2, 1, 31, 7, 0x0A4B8C, 0xF5B47A, angle); }))
          << "angle " << angle;
}

TEST(Gradient, ClippedGradientsArePiecesOfTheWholeOne) {
  TestRandom rnd(9);
  for (int round = 0; round < 60; round++) {
    int32_t x = rnd.Range(-30, 15), y = rnd.Range(-30, 15), w = rnd.Range(1, 45), h = rnd.Range(1, 45);
    int32_t angle = rnd.Range(-400, 400);
    zvBitmap* big = MakeTestBitmap(PIXFMT_BGRA32, 100, 100);
    zvBitmap* small = MakeTestBitmap(PIXFMT_BGRA32, 16, 12);
    DrawGradient(big, x + 40, y + 40, w, h, 0x00FF80, 0x8000FF, angle);
    // Colours depend only on the rectangle, not on the clip, so the small bitmap must match the
    // big one drawn 40 pixels further in.
    DrawGradient(small, x, y, w, h, 0x00FF80, 0x8000FF, angle);
    for (int32_t py = 0; py < 12; py++)
      for (int32_t px = 0; px < 16; px++) ASSERT_EQ(Colour(small, px, py), Colour(big, px + 40, py + 40));
    ASSERT_TRUE(PaddingIntact(small));
    DisposeBitmap(big);
    DisposeBitmap(small);
  }
}

TEST(Gradient, HugeRectanglesStayExact) {
  // Taller than any level table: the levels are computed as they change.
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB24, 9, 5);
  const int32_t angles[] = {0, 33, 90, 150, 200, 290};
  for (int32_t angle : angles) {
    // The visible 9x5 window lies 70000 by 100000 pixels into a 140000x200000 rectangle, so the
    // reference uses those offsets.
    DrawGradient(bm, -70000, -100000, 140000, 200000, 0x0A4B8C, 0xF5B47A, angle);
    for (int32_t y = 0; y < 5; y++)
      for (int32_t x = 0; x < 9; x++)
        ASSERT_EQ(Colour(bm, x, y), LiteralGradient(angle, 140000, 200000, x + 70000, y + 100000, 0x0A4B8C, 0xF5B47A))
            << angle;
  }
  zvBitmap* before = ConvertBitmap(bm, PIXFMT_RGB24);
  DrawGradient(bm, -(1 << 30), -(1 << 30), INT32_MAX, INT32_MAX, 0, 0xFFFFFF, 45);
  EXPECT_TRUE(SamePixels(bm, before));  // beyond 2^24 per side: nothing
  EXPECT_TRUE(PaddingIntact(bm));
  DisposeBitmap(bm);
  DisposeBitmap(before);
}

TEST(Gradient, NothingForAZeroHeightOrANullDestination) {
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_RGB24, 4, 4, 1);
  zvBitmap* before = ConvertBitmap(bm, PIXFMT_RGB24);
  // Zero height and zero width both draw nothing.
  DrawGradient(bm, 0, 0, 4, 0, 0, 0xFFFFFF, 0);
  DrawGradient(bm, 0, 0, 0, 4, 0, 0xFFFFFF, 0);
  EXPECT_TRUE(SamePixels(bm, before));
  testing::internal::CaptureStdout();
  DrawGradient(nullptr, 0, 0, 4, 4, 0, 0xFFFFFF, 0);
  // A null destination prints this exact line to stdout.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR! DRAWGRADIENT() CALLED WITH DST=NULL!\n");
  DisposeBitmap(bm);
  DisposeBitmap(before);
}

namespace {

zvBitmap* tileBrush = nullptr;

// Resolves only brush id 7, returning the 3x2 test brush. Any other id returns 0.
int FindTestBrush(int32_t id, zvBitmap** bitmap, int32_t* width, int32_t* height) {
  if (id != 7) return 0;
  *bitmap = tileBrush;
  *width = 3;
  *height = 2;
  return 1;
}

}  // namespace

TEST(Tile, ColumnsAndRowsCutAtTheEdge) {
  tileBrush = MakeRandomBitmap(PIXFMT_RGB16, 3, 2, 5);
  TileBrushLookup = FindTestBrush;
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_RGB16, 12, 7, 6);
  zvBitmap* before = ConvertBitmap(bm, PIXFMT_RGB16);
  // An unknown brush id returns 0 and draws nothing.
  EXPECT_EQ(TileBrush(bm, 1, 1, 7, 5, 8), 0);
  EXPECT_TRUE(SamePixels(bm, before));
  EXPECT_EQ(TileBrush(bm, 1, 1, 7, 5, 7), 1);
  for (int32_t y = 0; y < 7; y++)
    for (int32_t x = 0; x < 12; x++) {
      bool inside = x >= 1 && x < 8 && y >= 1 && y < 6;
      // Tiling starts at the rectangle's corner, so pixel (x, y) copies brush pixel ((x-1) % 3,
      // (y-1) % 2). Width 7 cuts the third copy of the brush after its first column.
      RefColour want = inside ? PixelAt(tileBrush, (x - 1) % 3, (y - 1) % 2) : PixelAt(before, x, y);
      ASSERT_TRUE(PixelAt(bm, x, y) == want) << x << "," << y;
    }
  // Twice the brush width: two full columns.
  FillRectRGB(bm, 0, 0, 12, 7, 0);
  TileBrush(bm, 0, 0, 6, 2, 7);
  EXPECT_TRUE(PixelAt(bm, 5, 1) == PixelAt(tileBrush, 2, 1));
  // x = 6 lies just past the width-6 rectangle, so it stays black.
  EXPECT_TRUE(PixelAt(bm, 6, 0) == (RefColour{0, 0, 0, 0}));
  // Far outside and huge: only what reaches the bitmap is visited.
  TileBrush(bm, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 7);
  // This rectangle ends at -2000000000 + 2000000005 = 5, so only x 0..4 of row 0 are reached.
  TileBrush(bm, -2000000000, 0, 2000000005, 1, 7);
  EXPECT_TRUE(PaddingIntact(bm));
  TileBrushLookup = nullptr;
  // With no lookup installed, TileBrush returns 0.
  EXPECT_EQ(TileBrush(bm, 0, 0, 1, 1, 7), 0);
  DisposeBitmap(bm);
  DisposeBitmap(before);
  DisposeBitmap(tileBrush);
}
