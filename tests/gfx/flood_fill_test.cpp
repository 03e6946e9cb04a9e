/*
 * Compares the scanline flood fill for 16-, 24- and 32-bit pixels against a breadth-first
 * reference run on an untouched copy of the picture. Fill locks the bitmap, builds a
 * zvFloodFillJob from the lock and a limit rectangle, and dispatches on bytes per pixel. Each test
 * converts a source bitmap to get a copy, fills the copy, and checks every pixel and the row
 * padding. Fixed cases cover a closed outline, a start on the border, limits without a border, and
 * a long maze that a recursive fill would nest once per row.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "gfx/bytes.h"
#include "gfx/flood_fill.h"
#include "gfx/pixel_format.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"

namespace {

const uint32_t kBorder = 0x102030, kFill = 0xE0C0A0, kOther = 0x406080, kBack = 0x000000;

// Raw stored pixel value, so comparisons use the format's own encoding rather than decoded
// colours.
uint32_t ValueAt(const zvBitmap* bm, int32_t x, int32_t y) {
  return LoadPixelValue(BitmapPixel(bm, x, y), bm->BytesPerPixel);
}

void Fill(zvBitmap* bm, int32_t x, int32_t y, int32_t left, int32_t top, int32_t w, int32_t h) {
  zvBitmapLock l;
  ASSERT_NE(LockBitmapPixels(bm, &l), 0u);
  // w and h here are the size of the limit rectangle at left, top, not of the bitmap. The colours
  // are converted to the locked format's pixel values.
  zvFloodFillJob job = {l.base, w, h, l.rowPixels, ColorToPixel(kBorder, l.format), ColorToPixel(kFill, l.format),
                        left, top};
  switch (l.bytesPerPixel) {
    case 4: FloodFillPixels32(&job, x, y); break;
    case 3: FloodFillPixels24(&job, x, y); break;
    // Any pixel size other than 3 or 4 is treated as 16-bit.
    default: FloodFillPixels16(&job, x, y); break;
  }
  UnlockBitmapPixels(&l);
}

// Breadth-first over the picture as it was: steps left and right enter any
// pixel that is not of the border colour, steps up and down only pixels of
// neither the border nor the fill colour.
std::vector<bool> ReferenceFill(const zvBitmap* bm, int32_t x, int32_t y, int32_t left, int32_t top, int32_t w,
                                int32_t h) {
  // One flag per pixel of the whole bitmap, row-major, for indexing that matches MatchesReference.
  std::vector<bool> painted((size_t)bm->Width * bm->Height, false);
  uint32_t border = ColorToPixel(kBorder, bm->Format), fill = ColorToPixel(kFill, bm->Format);
  // A start on the border paints nothing. A start on a pixel already of the fill colour is still
  // painted, because only neighbours are tested against the fill colour.
  if (ValueAt(bm, x, y) == border) return painted;
  std::deque<std::pair<int32_t, int32_t>> queue = {{x, y}};
  painted[(size_t)y * bm->Width + x] = true;
  while (!queue.empty()) {
    auto [px, py] = queue.front();
    queue.pop_front();
    const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int k = 0; k < 4; k++) {
      int32_t nx = px + dx[k], ny = py + dy[k];
      if (nx < left || nx >= left + w || ny < top || ny >= top + h) continue;
      size_t n = (size_t)ny * bm->Width + nx;
      uint32_t v = ValueAt(bm, nx, ny);
      // bm is only read, never written, so the rules apply to the original colours. Only vertical
      // steps are blocked by the fill colour.
      if (painted[n] || v == border || (dy[k] != 0 && v == fill)) continue;
      painted[n] = true;
      queue.push_back({nx, ny});
    }
  }
  return painted;
}

::testing::AssertionResult MatchesReference(const zvBitmap* before, const zvBitmap* after,
                                            const std::vector<bool>& painted) {
  uint32_t fill = ColorToPixel(kFill, after->Format);
  for (int32_t y = 0; y < after->Height; y++)
    for (int32_t x = 0; x < after->Width; x++) {
      // Painted pixels must hold the fill value, and every other pixel must equal the original.
      uint32_t want = painted[(size_t)y * after->Width + x] ? fill : ValueAt(before, x, y);
      if (ValueAt(after, x, y) != want)
        return ::testing::AssertionFailure() << "format " << after->Format << " pixel (" << x << ", " << y << ")";
    }
  return ::testing::AssertionSuccess();
}

// Random outlines: border pixels in random strokes, some pixels already of
// the fill colour, the rest two other colours.
zvBitmap* RandomOutlines(int32_t format, int32_t w, int32_t h, uint64_t seed) {
  zvBitmap* bm = MakeTestBitmap(format, w, h);
  TestRandom rnd(seed);
  FillRectRGB(bm, 0, 0, w, h, kBack);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      // About 8% of pixels get the fill colour and 4% get kOther, while the rest stay background.
      uint32_t v = rnd.Next() % 100;
      if (v < 8) PlotPixel(bm, x, y, kFill, 0);
      else if (v < 12) PlotPixel(bm, x, y, kOther, 0);
    }
  for (int k = 0; k < (w + h) / 2; k++) {
    int32_t x = rnd.Range(0, w - 1), y = rnd.Range(0, h - 1), len = rnd.Range(2, w);
    // Strokes can run past the right or bottom edge; DrawLineRGB clips them.
    if (rnd.Next() % 2) DrawLineRGB(bm, x, y, x + len, y, kBorder);
    else DrawLineRGB(bm, x, y, x, y + len / 2, kBorder);
  }
  return bm;
}

}  // namespace

TEST(FloodFill, MatchesABreadthFirstReferenceOnRandomOutlines) {
  for (int32_t f : kAllFormats)
    for (uint64_t seed = 1; seed <= 6; seed++) {
      // For example, seed 1 gives a 24x12 picture.
      int32_t w = 17 + (int32_t)seed * 7, h = 9 + (int32_t)seed * 3;
      zvBitmap* before = RandomOutlines(f, w, h, seed * 31 + f);
      TestRandom rnd(seed);
      // The whole picture, then a limit rectangle inside it.
      int32_t left = seed % 2 ? 0 : rnd.Range(0, w / 3), top = seed % 2 ? 0 : rnd.Range(0, h / 3);
      int32_t lw = seed % 2 ? w : rnd.Range(1, w - left), lh = seed % 2 ? h : rnd.Range(1, h - top);
      // The start point always lies inside the limits.
      int32_t x = rnd.Range(left, left + lw - 1), y = rnd.Range(top, top + lh - 1);
      zvBitmap* after = ConvertBitmap(before, f);
      Fill(after, x, y, left, top, lw, lh);
      EXPECT_TRUE(MatchesReference(before, after, ReferenceFill(before, x, y, left, top, lw, lh)))
          << "seed " << seed << " start " << x << "," << y;
      EXPECT_TRUE(PaddingIntact(after));
      DisposeBitmap(before);
      DisposeBitmap(after);
    }
}

TEST(FloodFill, RectangleOutlineFromInsideAndOutside) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeTestBitmap(f, 12, 10);
    FillRectRGB(bm, 0, 0, 12, 10, kBack);
    DrawLineRGB(bm, 2, 2, 8, 2, kBorder);
    DrawLineRGB(bm, 2, 7, 8, 7, kBorder);
    DrawLineRGB(bm, 2, 2, 2, 7, kBorder);
    DrawLineRGB(bm, 8, 2, 8, 7, kBorder);
    zvBitmap* inside = ConvertBitmap(bm, f);
    // The outline covers x 2..8 and y 2..7. Filling from inside paints x 3..7 by y 3..6; filling
    // from outside paints everything beyond the border and leaves the interior as background.
    Fill(inside, 5, 5, 0, 0, 12, 10);
    zvBitmap* outside = ConvertBitmap(bm, f);
    Fill(outside, 0, 0, 0, 0, 12, 10);
    uint32_t fill = ColorToPixel(kFill, f), back = ColorToPixel(kBack, f), border = ColorToPixel(kBorder, f);
    for (int32_t y = 0; y < 10; y++)
      for (int32_t x = 0; x < 12; x++) {
        bool edge = (x >= 2 && x <= 8 && (y == 2 || y == 7)) || (y >= 2 && y <= 7 && (x == 2 || x == 8));
        bool interior = x > 2 && x < 8 && y > 2 && y < 7;
        EXPECT_EQ(ValueAt(inside, x, y), edge ? border : interior ? fill : back);
        EXPECT_EQ(ValueAt(outside, x, y), edge ? border : interior ? back : fill);
      }
    DisposeBitmap(bm);
    DisposeBitmap(inside);
    DisposeBitmap(outside);
  }
}

TEST(FloodFill, StartOnTheBorderChangesNothingStartOnTheFillColourStillFills) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeTestBitmap(f, 6, 3);
    FillRectRGB(bm, 0, 0, 6, 3, kBack);
    DrawLineRGB(bm, 3, 0, 3, 2, kBorder);
    PlotPixel(bm, 1, 1, kFill, 0);
    zvBitmap* a = ConvertBitmap(bm, f);
    // (3,1) lies on the border column, so the bitmap must stay identical.
    Fill(a, 3, 1, 0, 0, 6, 3);
    EXPECT_TRUE(SamePixels(a, bm));
    // (1,1) already has the fill colour. The fill still covers columns 0..2 and stops at the
    // border at x = 3.
    Fill(a, 1, 1, 0, 0, 6, 3);
    uint32_t fill = ColorToPixel(kFill, f);
    for (int32_t y = 0; y < 3; y++)
      for (int32_t x = 0; x < 3; x++) EXPECT_EQ(ValueAt(a, x, y), fill) << x << "," << y;
    EXPECT_EQ(ValueAt(a, 4, 1), ColorToPixel(kBack, f));
    DisposeBitmap(bm);
    DisposeBitmap(a);
  }
}

TEST(FloodFill, LimitsStopTheFillWithoutABorder) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB24, 8, 8);
  FillRectRGB(bm, 0, 0, 8, 8, kBack);
  // The limits cover x 2..5 and y 1..5. With no border anywhere, the fill stops exactly at those
  // limits.
  Fill(bm, 3, 3, 2, 1, 4, 5);
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++) {
      bool in = x >= 2 && x < 6 && y >= 1 && y < 6;
      EXPECT_EQ(ValueAt(bm, x, y), ColorToPixel(in ? kFill : kBack, PIXFMT_RGB24));
    }
  // A start outside the limits paints nothing.
  zvBitmap* copy = ConvertBitmap(bm, PIXFMT_RGB24);
  // (7,7) lies outside x 2..5 and y 1..5.
  Fill(bm, 7, 7, 2, 1, 4, 5);
  EXPECT_TRUE(SamePixels(bm, copy));
  DisposeBitmap(copy);
  DisposeBitmap(bm);
}

TEST(FloodFill, ALargeMazeOfNarrowRunsNeedsNoRecursion) {
  // Every other row is a wall with one gap at alternating ends: a serpentine
  // path 1000 rows long, whose recursive fill would nest a level per row.
  const int32_t w = 64, h = 2001;
  zvBitmap* bm = MakeTestBitmap(PIXFMT_ARGB32, w, h);
  FillRectRGB(bm, 0, 0, w, h, kBack);
  for (int32_t y = 1; y < h; y += 2) {
    DrawLineRGB(bm, 0, y, w - 1, y, kBorder);
    // Each wall at an odd row y gets its gap at x = 0 when (y / 2) is odd and at x = 63 when it is
    // even, so the path winds back and forth.
    PlotPixel(bm, (y / 2) % 2 ? 0 : w - 1, y, kBack, 0);
  }
  Fill(bm, 5, 0, 0, 0, w, h);
  // The fill must reach the last row, which lies at the far end of the serpentine path.
  EXPECT_EQ(ValueAt(bm, 5, h - 1), ColorToPixel(kFill, PIXFMT_ARGB32));
  EXPECT_EQ(ValueAt(bm, 5, 1), ColorToPixel(kBorder, PIXFMT_ARGB32));
  DisposeBitmap(bm);
}
