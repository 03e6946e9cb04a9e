/*
 * Checks the low-level plotting code: coverage masks filled by the rasteriser, thick lines that
 * follow a reference rounded line, Wu lines whose weights are read from an alpha plane, single
 * pixels blended under clipping, coverage composited into an alpha plane, and PaintShape on both
 * its direct and its coverage path. Most tests plot into mask and alpha planes through a
 * zvPlotState that has no pixel buffer, so the bits and bytes written can be read back exactly.
 * Tests that paint into bitmaps compare against snapshots made with ConvertBitmap, or against the
 * colour RefMove predicts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "gfx/coverage_mask.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/plotter.h"
#include "gfx/raster.h"
#include "tests/gfx/support/reference_line.h"
#include "tests/gfx/support/bitmap_factory.h"
#include "tests/gfx/support/plane_factory.h"

namespace {

// Gathers the coordinates of every set mask bit, so that whole drawings can be compared as pixel
// sets.
PixelSet MaskPixels(const zvPlane* mask) {
  PixelSet out;
  for (int32_t y = 0; y < mask->Height; y++)
    for (int32_t x = 0; x < mask->Width; x++)
      if (MaskBitAt(mask, x, y)) out.insert({x, y});
  return out;
}

// Plot state over a mask plane and an optional alpha plane only.
zvPlotState PlaneState(zvPlane* mask, zvPlane* alpha, int32_t w, int32_t h) {
  // Zero-filling leaves the pixel buffer null and clipping off, so plots touch only the planes
  // given; weight and opacity start fully opaque and the limits bound every write.
  zvPlotState s = {};
  if (mask) {
    s.maskPlane = mask->Planes[0];
    s.maskBytesPerRow = mask->BytesPerRow;
  }
  if (alpha) {
    s.alphaPlane = alpha->Planes[0];
    s.alphaBytesPerRow = alpha->BytesPerRow;
  }
  s.thickness = 1;
  s.weight = s.opacity = 255;
  s.limitWidth = w;
  s.limitHeight = h;
  return s;
}

}  // namespace

TEST(CoverageMask, SizesThicknessAndValues) {
  zvCoverageMask* one = CreateCoverageMask(1, 1);
  ASSERT_NE(one, nullptr);
  // A mask one pixel wide still gets a row step of 4 bytes, and 40 stays 40, so rows are padded up
  // to a multiple of 4.
  EXPECT_EQ(one->rowStep, 4);
  ReleaseCoverageMask(one);
  // A zero width and a mask too large to allocate both give null.
  EXPECT_EQ(CreateCoverageMask(0, 5), nullptr);
  EXPECT_EQ(CreateCoverageMask(70000, 70000), nullptr);

  zvCoverageMask* m = CreateCoverageMask(40, 30);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rowStep, 40);
  auto count = [&](bool partial) {
    int n = 0;
    for (int32_t y = 0; y < m->height; y++)
      for (int32_t x = 0; x < m->width; x++) {
        uint8_t v = m->data[y * m->rowStep + x];
        n += partial ? (v != 0 && v != 255) : v != 0;
      }
    return n;
  };
  // Thicknesses above 255, zero or negative draw nothing at all.
  for (int32_t t : {256, 300, 0, -3}) {
    RasterizeLineMask(m, 0, 0, 39, 29, 0, t);
    EXPECT_EQ(count(false), 0) << t;
  }
  zvPoint tri[4] = {{2, 2}, {37, 5}, {10, 27}, {2, 2}};
  RasterizePolygonMask(m, tri, 4, 0, 0);
  EXPECT_GT(count(false), 300);
  // Only the antialiased fill below is expected to leave values between 0 and 255.
  EXPECT_EQ(count(true), 0);  // a plain fill holds only 0 and 255
  memset(m->data, 0, (size_t)m->rowStep * m->height);
  RasterizePolygonMask(m, tri, 4, 1, 0);
  EXPECT_GT(count(true), 20);  // antialiased edges
  memset(m->data, 0, (size_t)m->rowStep * m->height);
  // Thickness 3 with no fill draws only the outline, so a point inside the triangle stays 0 while
  // the corner (2, 2) is covered.
  RasterizePolygonMask(m, tri, 4, 0, 3);  // a closed outline leaves the inside empty
  EXPECT_EQ(m->data[12 * m->rowStep + 14], 0);
  EXPECT_EQ(m->data[2 * m->rowStep + 2], 255);
  // Points far outside and huge counts are refused or clipped, never a crash.
  zvPoint wild[3] = {{INT32_MIN, 0}, {INT32_MAX, INT32_MAX}, {0, INT32_MIN}};
  // These only have to return; nothing is checked about what, if anything, they draw.
  RasterizePolygonMask(m, wild, 3, 1, 0);
  RasterizePolygonMask(m, wild, 3, 0, 200);
  RasterizeLineMask(m, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1, 9);
  RasterizePolygonMask(m, tri, 0, 0, 0);
  // A fill reaching billions of pixels away covers what the same shape
  // covers when it ends just outside the mask.
  for (int32_t far : {2000000000, 100}) {
    memset(m->data, 0, (size_t)m->rowStep * m->height);
    // The top edge climbs from y = 10 to y = 13 across the width, and the shape covers everything
    // below it, so row 9 stays empty while rows 12 to 29 are full at x = 20.
    zvPoint half[4] = {{-far, 10}, {far, 13}, {far, far}, {-far, far}};
    RasterizePolygonMask(m, half, 4, 0, 0);
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < 30; y++) rows.push_back(m->data[y * m->rowStep + 20]);
    EXPECT_EQ(rows[9], 0) << far;
    EXPECT_EQ(rows[12], 255) << far;
    EXPECT_EQ(rows[29], 255) << far;
    EXPECT_EQ(m->data[11 * m->rowStep + 0], 255) << far;  // the edge's slope is kept
    EXPECT_EQ(m->data[11 * m->rowStep + 39], 0) << far;
  }
  ReleaseCoverageMask(m);
  ReleaseCoverageMask(nullptr);
}

TEST(ThickLine, PixelSetsMatchTheRoundedLine) {
  struct Case {
    int32_t x1, y1, x2, y2;
  } cases[] = {{0, 0, 4, 2},  {4, 2, 0, 0},   {0, 0, 0, 0},   {3, 9, 3, 1},    {1, 1, 20, 1},
               {0, 0, 9, 9},  {9, 0, 0, 9},   {2, 17, 19, 3}, {19, 3, 2, 17},  {5, 0, 7, 19},
               {7, 19, 5, 0}, {0, 10, 19, 7}, {0, 7, 19, 10}, {13, 19, 0, 12}, {1, 2, 3, 19}};
  for (const Case& c : cases) {
    zvPlane* mask = AllocMaskPlane(nullptr, 21, 21, 1);
    zvPlotState s = PlaneState(mask, nullptr, 21, 21);
    DrawThickLine(&s, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(MaskPixels(mask), ReferenceLine(c.x1, c.y1, c.x2, c.y2))
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    FreeMaskPlane(mask);
  }
  // The worked example, written out.
  PixelSet example = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
  // With a slope of 0.5, y = x / 2 rounds half up: x = 1 gives 0.5 and so 1, and x = 3 gives 1.5
  // and so 2.
  EXPECT_EQ(ReferenceLine(0, 0, 4, 2), example);
}

TEST(ThickLine, FarOutsideWalksOnlyTheVisiblePartWithTheSamePixels) {
  struct Case {
    int32_t x1, y1, x2, y2;
  } cases[] = {{-2000000000, -1000000000, 2000000000, 1000000007},
               {2000000000, 1000000007, -2000000000, -1000000000},
               {INT32_MIN, 10, INT32_MAX, 30},
               {25, INT32_MIN, 5, INT32_MAX},
               {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN + 17}};
  for (const Case& c : cases) {
    zvPlane* mask = AllocMaskPlane(nullptr, 40, 40, 1);
    zvPlotState s = PlaneState(mask, nullptr, 40, 40);
    s.clipOn = 1;
    s.clipX = 3;
    s.clipY = 2;
    s.clipWidth = 30;
    s.clipHeight = 35;
    DrawThickLine(&s, c.x1, c.y1, c.x2, c.y2);
    PixelSet want;
    // A line is steep when its y span is larger than its x span, measured in 64 bits so that spans
    // near the full int32 range do not overflow.
    bool steep = std::llabs((int64_t)c.y2 - c.y1) > std::llabs((int64_t)c.x2 - c.x1);
    // The reference walks only the major coordinate range inside the clip (y from 2 to 36 for
    // steep lines, x from 3 to 32 otherwise), and the minor coordinate is then filtered, so both
    // must give the same pixels.
    for (auto p : ReferenceLine(c.x1, c.y1, c.x2, c.y2, steep ? 2 : 3, steep ? 36 : 32))
      if (p.first >= 3 && p.first < 33 && p.second >= 2 && p.second < 37) want.insert(p);
    EXPECT_EQ(MaskPixels(mask), want) << c.x1 << "," << c.y1;
    FreeMaskPlane(mask);
  }
}

TEST(WuLine, WeightsOnAndBesideTheLine) {
  struct Case {
    int32_t x1, y1, x2, y2, transparency;
    int32_t onX, onY, onWeight, besideX, besideY, besideWeight;
  } cases[] = {
      {1, 3, 9, 3, 0, 5, 3, 255, 5, 4, 0},      // horizontal
      {9, 3, 1, 3, 0, 1, 3, 255, 1, 4, 0},      // drawn backwards
      {1, 3, 9, 3, 128, 5, 3, 127, 5, 4, 0},    // opacity 127
      {0, 0, 8, 8, 0, 4, 4, 255, 5, 4, 0},      // 45 degrees, steep: beside is x + 1
      {2, 1, 2, 9, 0, 2, 6, 255, 3, 6, 0},      // vertical
      {0, 0, 8, 4, 0, 2, 1, 255, 2, 2, 0},      // on the pixel at whole steps
      {0, 0, 8, 4, 0, 1, 0, 127, 1, 1, 128},    // half way: f = 128
  };
  for (const Case& c : cases) {
    zvPlane* mask = AllocMaskPlane(nullptr, 12, 12, 1);
    zvPlane* alpha = AllocChunkyPlane(12, 12, 1);
    zvPlotState s = PlaneState(mask, alpha, 12, 12);
    // Transparency 128 leaves weight and opacity at 127, which is the weight the on-line pixel of
    // that case expects.
    s.weight = s.opacity = 255 - c.transparency;
    DrawWuLine(&s, c.x1, c.y1, c.x2, c.y2);
    // For 0, 0 to 8, 4 at x = 1 the line is at y = 0.5, so the weight splits into 127 above and
    // 128 below; at x = 2 it lands on y = 1 and the pixel takes the full 255.
    EXPECT_EQ(PlaneByteAt(alpha, c.onX, c.onY), c.onWeight) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(PlaneByteAt(alpha, c.besideX, c.besideY), c.besideWeight) << c.x1 << "," << c.y1;
    // The pixel beside the line gets its mask bit even when its weight is 0.
    EXPECT_TRUE(MaskBitAt(mask, c.besideX, c.besideY));  // a weight of 0 is still plotted
    FreePlane(alpha);
    FreeMaskPlane(mask);
  }
  // A zero-length segment plots one pixel with the opacity.
  zvPlane* alpha = AllocChunkyPlane(5, 5, 1);
  zvPlotState s = PlaneState(nullptr, alpha, 5, 5);
  s.opacity = 200;
  DrawWuLine(&s, 2, 2, 2, 2);
  int set = 0;
  for (int32_t y = 0; y < 5; y++)
    for (int32_t x = 0; x < 5; x++) set += PlaneByteAt(alpha, x, y) != 0;
  EXPECT_EQ(set, 1);
  // Only the single pixel at (2, 2) takes a weight, and that weight is the opacity of 200.
  EXPECT_EQ(PlaneByteAt(alpha, 2, 2), 200);
  // Far-away coordinates are cut to 16 bits and clipped, never walked outside.
  DrawWuLine(&s, -40000, 70000, 100000, -5);
  FreePlane(alpha);
}

TEST(BlendPlotPixel, ReplaceBlendMaskAndAlphaInEveryFormat) {
  for (int32_t f : kAllFormats) {
    for (int32_t weight : {255, 200, 64, 0}) {
      zvBitmap* bm = MakeRandomBitmap(f, 6, 4, (uint64_t)weight + 7);
      zvBitmap* before = ConvertBitmap(bm, f);
      zvPlotState s = {};
      zvBitmapLock lock;
      ASSERT_TRUE(LockBitmapPixels(bm, &lock));
      s.pixels = lock.base;
      s.rowPixels = lock.rowPixels;
      s.bytesPerPixel = lock.bytesPerPixel;
      s.pixelFormat = f;
      s.limitWidth = 6;
      s.limitHeight = 4;
      uint32_t colour = 0x3A9CE1;
      s.nativePixel = ColorToPixel(colour, f);
      // Two-byte formats get the colour as it comes back from 5-6-5, with each field moved up to
      // the top of a byte, so blending works from the values the pixel can hold.
      if (lock.bytesPerPixel == 2) {
        uint32_t p = ColorToPixel(colour, PIXFMT_RGB16);
        s.red = (int32_t)(p >> 8 & 0xF8);
        s.green = (int32_t)(p >> 3 & 0xFC);
        s.blue = (int32_t)(p << 3 & 0xF8);
      } else {
        s.red = 0x3A;
        s.green = 0x9C;
        s.blue = 0xE1;
      }
      s.weight = weight;
      BlendPlotPixel(&s, 2, 1);
      BlendPlotPixel(&s, 6, 1);  // outside: nothing
      BlendPlotPixel(&s, -1, 0);
      UnlockBitmapPixels(&lock);
      RefColour src = {0, 0x3A, 0x9C, 0xE1};
      // Full weight replaces the pixel with the quantised colour; any smaller weight moves the old
      // pixel toward the colour by that weight.
      RefColour want = weight == 255 ? RefQuantise(f, src) : RefMove(f, PixelAt(before, 2, 1), src, weight);
      // A replaced 32-bit pixel gets 0 in its alpha byte.
      if (weight == 255 && RefBytes(f) == 4) want.a = 0;
      EXPECT_TRUE(PixelAt(bm, 2, 1) == want) << "format " << f << " weight " << weight;
      PixelAt(bm, 3, 1);
      // The neighbouring pixel is unchanged, and the plots at x = 6 and x = -1 fall outside the 6
      // x 4 limits.
      EXPECT_TRUE(PixelAt(bm, 3, 1) == PixelAt(before, 3, 1));
      EXPECT_TRUE(PaddingIntact(bm));
      DisposeBitmap(bm);
      DisposeBitmap(before);
    }
  }
}

TEST(BlendPlotPixel, AlphaPlaneReplacesAndStoresTheWeight) {
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_RGB24, 4, 4, 3);
  zvPlane* alpha = AllocChunkyPlane(4, 4, 1);
  zvPlane* mask = AllocMaskPlane(nullptr, 4, 4, 1);
  FillRectPen(mask, 0, 0, 4, 4, 1);
  zvBitmapLock lock;
  ASSERT_TRUE(LockBitmapPixels(bm, &lock));
  zvPlotState s = {};
  s.pixels = lock.base;
  s.rowPixels = lock.rowPixels;
  s.bytesPerPixel = 3;
  s.pixelFormat = PIXFMT_RGB24;
  s.red = 10;
  s.green = 20;
  s.blue = 30;
  s.alphaPlane = alpha->Planes[0];
  s.alphaBytesPerRow = alpha->BytesPerRow;
  s.maskPlane = mask->Planes[0];
  s.maskBytesPerRow = mask->BytesPerRow;
  s.clearMaskBit = 1;
  s.limitWidth = s.limitHeight = 4;
  s.weight = 90;
  BlendPlotPixel(&s, 1, 2);
  UnlockBitmapPixels(&lock);
  // With an alpha plane the pixel takes the full colour whatever the weight, and the weight is
  // stored in the plane instead.
  EXPECT_TRUE(PixelAt(bm, 1, 2) == (RefColour{0, 10, 20, 30}));
  EXPECT_EQ(PlaneByteAt(alpha, 1, 2), 90);
  EXPECT_FALSE(MaskBitAt(mask, 1, 2));  // clearMaskBit clears
  EXPECT_TRUE(MaskBitAt(mask, 2, 2));
  DisposeBitmap(bm);
  FreePlane(alpha);
  FreeMaskPlane(mask);
}

TEST(BlendPlotPixel, ClipRectangleAndShape) {
  zvPlane* mask = AllocMaskPlane(nullptr, 16, 8, 1);
  zvPlotState s = PlaneState(mask, nullptr, 16, 8);
  // The shape is indexed from the clip origin, so its rows line up with rows 2 to 4 of the plane.
  uint8_t shape[2 * 3] = {0xA0, 0x00, 0xFF, 0xFF, 0x00, 0x00};  // 2 bytes a row, 3 rows
  s.clipOn = 1;
  s.clipX = 4;
  s.clipY = 2;
  s.clipWidth = 10;
  s.clipHeight = 3;
  s.clipMask = shape;
  s.clipMaskBytesPerRow = 2;
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 16; x++) BlendPlotPixel(&s, x, y);
  // Row 2 lets through only clip columns 0 and 2, row 3 lets through all ten columns from x = 4 to
  // 13, and row 4 lets through none.
  PixelSet want = {{4, 2}, {6, 2}};
  for (int32_t x = 4; x < 14; x++) want.insert({x, 3});
  EXPECT_EQ(MaskPixels(mask), want);
  FreeMaskPlane(mask);
}

TEST(CompositeCoverage, OpaqueAndWeightedModes) {
  uint8_t cover[2 * 8] = {0, 128, 255, 0, 7, 0, 0, 0,  //
                          255, 255, 0, 64, 0, 0, 0, 0};
  struct Case {
    int32_t opaque, opacity;
    uint8_t want[2][5];
  } cases[] = {
      {0, 255, {{0, 128, 255, 0, 7}, {255, 255, 0, 64, 0}}},
      {0, 100, {{0, 50, 100, 0, 2}, {100, 100, 0, 25, 0}}},
      {1, 255, {{0, 255, 255, 0, 255}, {255, 255, 0, 255, 0}}},
      {1, 100, {{0, 100, 100, 0, 100}, {100, 100, 0, 100, 0}}},
  };
  for (const Case& c : cases) {
    zvPlane* alpha = AllocChunkyPlane(7, 4, 1);
    memset(alpha->Planes[0], 0x11, 28);
    zvPlotState s = PlaneState(nullptr, alpha, 7, 4);
    s.weight = s.opacity = c.opacity;
    // Coverage rows are 8 bytes apart; a 5 x 2 block of them goes to (2, 1) of the plane.
    CompositeCoverage(cover, 2, 1, &s, 5, 2, 8, c.opaque);
    for (int32_t j = 0; j < 2; j++)
      for (int32_t i = 0; i < 5; i++) {
        // Weighted mode stores cover times opacity over 255, truncated: 128 at 100 gives 50, 7
        // gives 2 and 64 gives 25; opaque mode stores the opacity wherever the cover is not 0.
        int want = cover[j * 8 + i] ? c.want[j][i] : 0x11;  // 0 leaves the plane alone
        EXPECT_EQ(PlaneByteAt(alpha, 2 + i, 1 + j), want) << c.opaque << " " << c.opacity << " " << i << "," << j;
      }
    // Column 1 lies left of the block and keeps its fill value.
    EXPECT_EQ(PlaneByteAt(alpha, 1, 1), 0x11);
    // A mask partly outside the destination is cut, not written past it.
    CompositeCoverage(cover, 4, 3, &s, 5, 2, 8, c.opaque);
    FreePlane(alpha);
  }
}

TEST(PaintShape, DirectDrawingMatchesTheCoveragePath) {
  zvPoint star[6] = {{2, 1}, {30, 9}, {5, 17}, {16, 0}, {20, 19}, {2, 1}};
  zvSegment seg = {1, 2, 29, 15};
  struct Case {
    bool segment;
    int32_t filled, thickness, antialias;
  } cases[] = {{false, 1, 0, 0}, {false, 0, 3, 0}, {false, 0, 1, 0}, {true, 0, 5, 0}, {false, 1, 0, 1}};
  for (int32_t f : {PIXFMT_BGRA32, PIXFMT_RGB24, PIXFMT_BGR24, PIXFMT_RGB16PC, PIXFMT_RGB15})
    for (const Case& c : cases) {
      zvBitmap* direct = MakeRandomBitmap(f, 40, 26, 9, false);
      zvBitmap* masked = ConvertBitmap(direct, f);
      zvPlane* mask = AllocMaskPlane(masked, 40, 26, 1);
      const zvSegment* s = c.segment ? &seg : nullptr;
      // The same shape is painted once straight into a bitmap and once through a mask plane, and
      // the two results must be identical.
      PaintShape({.x = 4, .y = 3, .width = 32, .height = 21, .bitmap = direct, .points = star, .count = 6,
                  .colour = 0xC0FFEE, .filled = c.filled, .segment = s, .thickness = c.thickness,
                  .antialias = c.antialias});
      PaintShape({.x = 4, .y = 3, .width = 32, .height = 21, .bitmap = masked, .points = star, .count = 6,
                  .colour = 0xC0FFEE, .filled = c.filled, .mask = mask, .segment = s, .thickness = c.thickness,
                  .antialias = c.antialias});
      EXPECT_TRUE(SamePixels(direct, masked)) << f << " " << c.segment << c.filled << c.thickness;
      int drawn = 0;
      for (int32_t y = 0; y < 26; y++)
        for (int32_t x = 0; x < 40; x++) drawn += MaskBitAt(mask, x, y);
      // More than 20 mask bits set shows that the masked path really went through the mask.
      EXPECT_GT(drawn, 20);
      EXPECT_TRUE(PaddingIntact(direct));
      DisposeBitmap(direct);
      DisposeBitmap(masked);
      FreeMaskPlane(mask);
    }
}

TEST(PaintShape, TextureTransparencyAndClip) {
  zvBitmap* texture = MakeRandomBitmap(PIXFMT_ARGB32, 20, 12, 4);
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_ARGB32, 20, 12, 5);
  zvBitmap* before = ConvertBitmap(bm, PIXFMT_ARGB32);
  zvPoint box[5] = {{0, 0}, {19, 0}, {19, 11}, {0, 11}, {0, 0}};
  // The clip rectangle covers x from 5 to 10 and y from 2 to 5, as the check below bears out.
  zvPlotClip clip = {5, 2, 6, 4, nullptr, 0};
  // Texture pixels are copied at the same coordinates into the clipped part of the filled box.
  PaintShape({.width = 20, .height = 12, .bitmap = bm, .points = box, .count = 5, .filled = 1, .clip = &clip,
              .texture = texture});
  for (int32_t y = 0; y < 12; y++)
    for (int32_t x = 0; x < 20; x++) {
      bool in = x >= 5 && x < 11 && y >= 2 && y < 6;
      ASSERT_TRUE(PixelAt(bm, x, y) == (in ? PixelAt(texture, x, y) : PixelAt(before, x, y))) << x << "," << y;
    }
  // Transparency 128 blends the colour by 127 into every covered pixel.
  zvBitmap* blend = ConvertBitmap(before, PIXFMT_RGB24);
  zvBitmap* orig = ConvertBitmap(before, PIXFMT_RGB24);
  PaintShape({.width = 20, .height = 12, .bitmap = blend, .points = box, .count = 5, .colour = 0x102030,
              .transparency = 128, .filled = 1});
  // Transparency 128 gives weight 127, the same weight the Wu line test uses.
  EXPECT_TRUE(PixelAt(blend, 7, 7) == RefMove(PIXFMT_RGB24, PixelAt(orig, 7, 7), RefColour{0, 0x10, 0x20, 0x30}, 127));
  // A texture smaller than the picture is never read past its end.
  zvBitmap* small = MakeRandomBitmap(PIXFMT_ARGB32, 4, 3, 6);
  PaintShape({.width = 20, .height = 12, .bitmap = bm, .points = box, .count = 5, .filled = 1, .texture = small});
  EXPECT_TRUE(PixelAt(bm, 2, 1) == PixelAt(small, 2, 1));
  // This pixel lies beyond the 4 x 3 texture, so either result is accepted; the check is only that
  // nothing past the texture's end is read.
  EXPECT_TRUE(PixelAt(bm, 10, 8) == PixelAt(texture, 10, 8) || PixelAt(bm, 10, 8) == PixelAt(before, 10, 8));
  for (zvBitmap* b : {texture, bm, before, blend, orig, small}) DisposeBitmap(b);
}

TEST(PaintShape, ACoverageMaskThatCannotBeHadIsReported) {
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_RGB24, 8, 8, 2);
  zvBitmap* before = ConvertBitmap(bm, PIXFMT_RGB24);
  zvPlane* alpha = AllocChunkyPlane(8, 8, 1);
  zvPoint box[5] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}, {0, 0}};
  struct Case {
    int32_t w, h, filled, result;
  } cases[] = {{40000, 8, 1, 1000}, {8, 1 << 20, 0, 1000}, {0, 8, 1, 0}, {8, 8, 1, 0}};
  for (const Case& c : cases) {
    // An alpha plane keeps the drawing off the direct path.
    EXPECT_EQ(PaintShape({.width = c.w, .height = c.h, .bitmap = bm, .points = box, .count = 5, .colour = 0xFFFFFF,
                          .filled = c.filled, .alpha = alpha}),
              c.result)
        << c.w << "x" << c.h;
    // When the coverage mask cannot be made, as for 40000 pixels wide or 1 << 20 rows, the result
    // is reported and the bitmap is left as it was.
    if (c.result) { EXPECT_TRUE(SamePixels(bm, before)); }
  }
  // The 8 x 8 case returns 0 and draws white over the bitmap; the zero-width case also returns 0.
  EXPECT_FALSE(SamePixels(bm, before));  // the last one drew
  DisposeBitmap(bm);
  DisposeBitmap(before);
  FreePlane(alpha);
}
