/*
 * Checks BlitBitmap, BlitMask and the template blits against ExpectedCopy, a per-pixel reference
 * built from a snapshot, over random clipping moves, every pair of formats and overlapping moves
 * within one bitmap. Further tests do several things. They drive each drawing call with extreme
 * coordinates and check the row padding, and they write template pens into mask, chunky and pixel
 * targets. They show null destinations either printing an error line or drawing into the bitmap
 * given to SetWindowBitmap. They also copy between mask planes and between chunky planes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/bytes.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"

namespace {

// Takes 64-bit coordinates, so the sum of a position and an offset is checked without int32
// overflow.
bool InBitmap(const zvBitmap* bm, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < bm->Width && y < bm->Height;
}

// A mask of random bits with some whole bytes set and clear.
zvPlane* RandomMask(int32_t w, int32_t h, uint64_t seed) {
  zvPlane* m = AllocMaskPlane(nullptr, w, h, 1);
  TestRandom rnd(seed);
  for (int32_t i = 0; i < m->BytesPerRow * h; i++) {
    uint32_t v = rnd.Next();
    m->Planes[0][i] = (uint8_t)(v % 3 == 0 ? 0xFF : v % 3 == 1 ? 0 : v >> 8);
  }
  return m;
}

// What a clipped copy must do, pixel by pixel: `take` says which pixels move.
template <typename Take>
zvBitmap* ExpectedCopy(const zvBitmap* src, int32_t sx, int32_t sy, const zvBitmap* dst, int32_t dx, int32_t dy,
                       int32_t w, int32_t h, Take take) {
  // Starts from a copy of dst and then visits each pixel of the w x h move, skipping those outside
  // either bitmap or refused by take. A zero or negative w or h leaves the copy unchanged.
  zvBitmap* want = ConvertBitmap(dst, dst->Format);
  for (int64_t i = 0; i < h; i++)
    for (int64_t j = 0; j < w; j++) {
      int64_t x = sx + j, y = sy + i, tx = dx + j, ty = dy + i;
      if (!InBitmap(src, x, y) || !InBitmap(dst, tx, ty) || !take((int32_t)x, (int32_t)y)) continue;
      SetPixelAt(want, (int32_t)tx, (int32_t)ty, PixelAt(src, (int32_t)x, (int32_t)y));
    }
  return want;
}

struct Move {
  int32_t sx, sy, dx, dy, w, h;
};

Move RandomMove(TestRandom& rnd) {
  // Positions from Range(-30, 40) make moves start and end beyond either edge of the 19- to
  // 23-pixel bitmaps. Sizes from Range(-3, 50) include zero and negative ones.
  return {rnd.Range(-30, 40), rnd.Range(-30, 40), rnd.Range(-30, 40), rnd.Range(-30, 40), rnd.Range(-3, 50),
          rnd.Range(-3, 50)};
}

}  // namespace

TEST(Blit, PlainCopiesClipToSourceAndDestination) {
  TestRandom rnd(21);
  for (int32_t f : kAllFormats)
    for (int round = 0; round < 40; round++) {
      zvBitmap* src = MakeRandomBitmap(f, 23, 17, round);
      zvBitmap* dst = MakeRandomBitmap(f, 19, 13, round + 500);
      Move m = RandomMove(rnd);
      zvBitmap* want = ExpectedCopy(src, m.sx, m.sy, dst, m.dx, m.dy, m.w, m.h, [](int32_t, int32_t) { return true; });
      BlitBitmap(src, m.sx, m.sy, dst, m.dx, m.dy, m.w, m.h);
      ASSERT_TRUE(SamePixels(dst, want)) << "move " << m.sx << "," << m.sy << " -> " << m.dx << "," << m.dy;
      ASSERT_TRUE(PaddingIntact(dst));
      DisposeBitmap(src);
      DisposeBitmap(dst);
      DisposeBitmap(want);
    }
}

TEST(Blit, CopiesBetweenFormatsConvertEveryPixel) {
  for (int32_t from : kAllFormats)
    for (int32_t to : kAllFormats) {
      zvBitmap* src = MakeRandomBitmap(from, 9, 4, from * 13 + to);
      zvBitmap* dst = MakeTestBitmap(to, 9, 4);
      BlitBitmap(src, 0, 0, dst, 0, 0, 9, 4);
      for (int32_t y = 0; y < 4; y++)
        for (int32_t x = 0; x < 9; x++) {
          RefColour c = PixelAt(src, x, y);
          ASSERT_TRUE(PixelAt(dst, x, y) == RefQuantise(to, c)) << from << " -> " << to;
        }
      DisposeBitmap(src);
      DisposeBitmap(dst);
    }
}

TEST(Blit, OverlappingCopiesInsideOneBitmapActAsIfBuffered) {
  // Each move overlaps itself: down and right by (3, 2), up and left by (4, 3), within the same
  // rows to the right and to the left, and down by one row. The expected result comes from a copy
  // taken before the blit, so the blit must act like a buffered copy.
  const Move moves[] = {{0, 0, 3, 2, 15, 9}, {4, 3, 0, 0, 15, 9}, {0, 5, 2, 5, 14, 4}, {6, 5, 2, 5, 14, 4},
                        {2, 0, 2, 1, 10, 10}};
  for (int32_t f : {PIXFMT_RGB15, PIXFMT_RGB24, PIXFMT_BGRA32})
    for (const Move& m : moves) {
      zvBitmap* bm = MakeRandomBitmap(f, 20, 12, 3);
      zvBitmap* copy = ConvertBitmap(bm, f);
      zvBitmap* want = ExpectedCopy(copy, m.sx, m.sy, bm, m.dx, m.dy, m.w, m.h, [](int32_t, int32_t) { return true; });
      BlitBitmap(bm, m.sx, m.sy, bm, m.dx, m.dy, m.w, m.h);
      EXPECT_TRUE(SamePixels(bm, want));
      zvPlane* mask = RandomMask(20, 12, 8);
      zvBitmap* before = ConvertBitmap(bm, f);
      // The masked pass starts from the picture the plain pass has already moved, so it takes its
      // own snapshot.
      zvBitmap* wantMasked = ExpectedCopy(before, m.sx, m.sy, bm, m.dx, m.dy, m.w, m.h, [&](int32_t x, int32_t y) {
        return MaskBit(mask->Planes[0] + y * mask->BytesPerRow, x);
      });
      BlitMask(bm, m.sx, m.sy, bm, m.dx, m.dy, m.w, m.h, mask);
      EXPECT_TRUE(SamePixels(bm, wantMasked));
      for (zvBitmap* b : {bm, copy, want, before, wantMasked}) DisposeBitmap(b);
      FreeMaskPlane(mask);
    }
}

TEST(Blit, MaskedCopiesTakeOnlyPixelsWithTheirMaskBitSet) {
  TestRandom rnd(77);
  for (int32_t f : kAllFormats)
    for (int round = 0; round < 40; round++) {
      zvBitmap* src = MakeRandomBitmap(f, 23, 17, round);
      zvBitmap* dst = MakeRandomBitmap(f, 19, 13, round + 900);
      // Sometimes a mask smaller than the source: pixels beyond it are not copied.
      zvPlane* mask = RandomMask(round % 4 == 0 ? 11 : 23, round % 4 == 0 ? 9 : 17, round);
      Move m = RandomMove(rnd);
      zvBitmap* want = ExpectedCopy(src, m.sx, m.sy, dst, m.dx, m.dy, m.w, m.h, [&](int32_t x, int32_t y) {
        return x < mask->Width && y < mask->Height && MaskBit(mask->Planes[0] + y * mask->BytesPerRow, x);
      });
      BlitMask(src, m.sx, m.sy, dst, m.dx, m.dy, m.w, m.h, mask);
      ASSERT_TRUE(SamePixels(dst, want)) << "round " << round;
      ASSERT_TRUE(PaddingIntact(dst));
      DisposeBitmap(src);
      DisposeBitmap(dst);
      DisposeBitmap(want);
      FreeMaskPlane(mask);
    }
}

TEST(Blit, MaskedCopyBetweenFormatsConverts) {
  zvBitmap* src = MakeRandomBitmap(PIXFMT_BGR16PC, 16, 2, 1);
  zvBitmap* dst = MakeRandomBitmap(PIXFMT_RGBA32, 16, 2, 2);
  zvBitmap* before = ConvertBitmap(dst, PIXFMT_RGBA32);
  zvPlane* mask = AllocMaskPlane(nullptr, 16, 2, 1);
  // 0xF0 sets columns 0 to 3 of row 0. Row 1 stays clear, so it is left unchanged.
  mask->Planes[0][0] = 0xF0;
  BlitMask(src, 0, 0, dst, 0, 0, 16, 2, mask);
  for (int32_t x = 0; x < 16; x++) {
    RefColour want = x < 4 ? RefQuantise(PIXFMT_RGBA32, PixelAt(src, x, 0)) : PixelAt(before, x, 0);
    EXPECT_TRUE(PixelAt(dst, x, 0) == want) << x;
  }
  EXPECT_TRUE(PixelAt(dst, 0, 1) == PixelAt(before, 0, 1));
  FreeMaskPlane(mask);
  DisposeBitmap(src);
  DisposeBitmap(dst);
  DisposeBitmap(before);
}

TEST(Blit, ExtremeCoordinatesNeverReachOutside) {
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -65536, -32768, -1, 0, 1, 5, 32767, 65535, INT32_MAX};
  zvBitmap* src = MakeRandomBitmap(PIXFMT_RGB24, 7, 5, 1);
  zvBitmap* dst = MakeRandomBitmap(PIXFMT_RGB24, 6, 4, 2);
  zvBitmap* keep = ConvertBitmap(dst, PIXFMT_RGB24);
  zvPlane* mask = RandomMask(7, 5, 3);
  zvPlane* plane = AllocChunkyPlane(6, 4, 1);
  for (int32_t a : values)
    for (int32_t b : values) {
      // Every pair of extreme values goes through each drawing call as positions and sizes. Pixels
      // inside may change freely, so only the padding is checked afterwards.
      BlitBitmap(src, a, 0, dst, b, 0, a, b);
      BlitBitmap(src, 0, a, dst, 0, b, b, a);
      BlitMask(src, a, b, dst, b, a, INT32_MAX, INT32_MAX, mask);
      BlitTemplateRGB(mask, a, b, dst, a, b, b, a, 0xFFFFFF);
      BlitTemplatePen(mask, b, a, plane, a, b, INT32_MAX, b, 3);
      FillRectRGB(dst, a, b, a, b, 0x123456);
      FillRectPen(plane, a, b, INT32_MAX, INT32_MAX, 9);
      PlotPixel(dst, a, b, 0xFFFFFF, 0);
      DrawLineRGB(dst, a, b, b, a, 0x00FF00);
      ReadPixelColor(dst, a, b, 0);
    }
  EXPECT_TRUE(PaddingIntact(dst));
  FreePlane(plane);
  FreeMaskPlane(mask);
  DisposeBitmap(src);
  DisposeBitmap(dst);
  DisposeBitmap(keep);
}

TEST(Template, PensIntoMasksPlanesAndPixels) {
  zvPlane* templ = AllocMaskPlane(nullptr, 20, 2, 1);
  templ->Planes[0][0] = 0x81;  // columns 0 and 7
  templ->Planes[0][1] = 0x40;  // column 9
  zvPlane* mask = AllocMaskPlane(nullptr, 20, 2, 1);
  // Template bits at columns 0, 7 and 9 land at columns 3, 10 and 12 of row 1, which is 0x10 in
  // byte 0 and 0x20 | 0x08 = 0x28 in byte 1. Pen 0 below clears column 10 and leaves 0x08.
  BlitTemplatePen(templ, 0, 0, mask, 3, 1, 20, 2, 1);
  EXPECT_EQ(mask->Planes[0][mask->BytesPerRow + 0], 0x10);  // column 3
  EXPECT_EQ(mask->Planes[0][mask->BytesPerRow + 1], 0x28);  // columns 10 and 12
  BlitTemplatePen(templ, 7, 0, mask, 10, 1, 1, 1, 0);         // pen 0 clears
  EXPECT_EQ(mask->Planes[0][mask->BytesPerRow + 1], 0x08);
  zvPlane* plane = AllocChunkyPlane(20, 1, 1);
  // In a chunky plane the pen value itself, 200, is written at columns 0, 7 and 9.
  BlitTemplatePen(templ, 0, 0, plane, 0, 0, 20, 1, 200);
  EXPECT_EQ(plane->Planes[0][0], 200);
  EXPECT_EQ(plane->Planes[0][1], 0);
  EXPECT_EQ(plane->Planes[0][9], 200);
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeRandomBitmap(f, 12, 2, 4);
    zvBitmap* before = ConvertBitmap(bm, f);
    SetPenColor(5, 0x4080C0);
    BlitTemplatePen(templ, 0, 0, bm, 0, 0, 12, 1, 5);
    // Template columns 9 to 11 map to bitmap columns 0 to 2 of row 1. Only column 9 is set, so
    // only column 0 takes the colour.
    BlitTemplateRGB(templ, 9, 0, bm, 0, 1, 3, 1, 0xFF00FF);
    RefColour pen = RefQuantise(f, RefColour{0, 0x40, 0x80, 0xC0});
    RefColour rgb = RefQuantise(f, RefColour{0, 0xFF, 0x00, 0xFF});
    EXPECT_TRUE(PixelAt(bm, 0, 0) == pen);
    EXPECT_TRUE(PixelAt(bm, 7, 0) == pen);
    EXPECT_TRUE(PixelAt(bm, 9, 0) == pen);
    EXPECT_TRUE(PixelAt(bm, 1, 0) == PixelAt(before, 1, 0));
    EXPECT_TRUE(PixelAt(bm, 0, 1) == rgb);
    EXPECT_TRUE(PixelAt(bm, 1, 1) == PixelAt(before, 1, 1));
    EXPECT_TRUE(PaddingIntact(bm));
    DisposeBitmap(bm);
    DisposeBitmap(before);
  }
  FreePlane(plane);
  FreeMaskPlane(mask);
  FreeMaskPlane(templ);
}

TEST(Blit, NullDestinationsPrintTheirLineOrUseTheWindow) {
  zvBitmap* src = MakeRandomBitmap(PIXFMT_RGB16, 4, 4, 1);
  zvPlane* mask = RandomMask(4, 4, 1);
  testing::internal::CaptureStdout();
  // With a null destination, BlitMask and BlitTemplateRGB each print one error line.
  BlitMask(src, 0, 0, nullptr, 0, 0, 4, 4, mask);
  BlitTemplateRGB(mask, 0, 0, nullptr, 0, 0, 4, 4, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR! BLTMASK() CALLED WITH DST=NULL!\nERROR! BLTTEMPLATE() CALLED WITH DST=NULL!\n");
  BlitBitmap(src, 0, 0, nullptr, 0, 0, 4, 4);  // no window: nothing
  zvBitmap* window = MakeRandomBitmap(PIXFMT_RGB16, 10, 10, 2);
  SetWindowBitmap(window, 3, 2);
  // After SetWindowBitmap, a null destination means the window bitmap offset by (3, 2), so source
  // (1, 1) lands at (3, 2).
  BlitBitmap(src, 1, 1, nullptr, 0, 0, 2, 2);
  EXPECT_TRUE(PixelAt(window, 3, 2) == PixelAt(src, 1, 1));
  EXPECT_TRUE(PixelAt(window, 4, 3) == PixelAt(src, 2, 2));
  FillRectRGB(nullptr, 5, 5, 20, 20, 0xFFFFFF);
  // RGB16 keeps 5 bits of red and blue and 6 of green, so white reads back as 0xF8, 0xFC, 0xF8.
  EXPECT_TRUE(PixelAt(window, 9, 9) == (RefColour{0, 0xF8, 0xFC, 0xF8}));
  PlotPixel(nullptr, 0, 0, 0, 0);
  EXPECT_TRUE(PixelAt(window, 3, 2) == (RefColour{0, 0, 0, 0}));
  DisposeBitmap(window);  // disposing the window bitmap also ends the window view
  BlitBitmap(src, 0, 0, nullptr, 0, 0, 4, 4);
  DisposeBitmap(src);
  FreeMaskPlane(mask);
}

TEST(Blit, PlanesCopyBitsAndBytes) {
  zvPlane* a = RandomMask(30, 4, 5);
  zvPlane* b = AllocMaskPlane(nullptr, 30, 4, 1);
  // Destination (x, y) takes source bit (x - 2, y + 1). Outside columns 5 to 24 and rows 0 to 2 it
  // stays clear.
  BlitBitmap(a, 3, 1, b, 5, 0, 20, 3);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 30; x++) {
      bool inside = x >= 5 && x < 25 && y < 3;
      bool want = inside && MaskBit(a->Planes[0] + (y + 1) * a->BytesPerRow, x - 2);
      ASSERT_EQ(MaskBit(b->Planes[0] + y * b->BytesPerRow, x), want) << x << "," << y;
    }
  zvPlane* c = AllocChunkyPlane(5, 2, 1);
  zvPlane* d = AllocChunkyPlane(5, 2, 1);
  memset(c->Planes[0], 9, 10);
  // The 9 x 9 request clips to 4 x 1: source columns 1 to 4 of row 0 go to columns 0 to 3 of row
  // 1. So byte 5 gets 9, byte 9 (column 4) stays 0, and row 0 is untouched.
  BlitBitmap(c, 1, 0, d, 0, 1, 9, 9);
  EXPECT_EQ(d->Planes[0][5], 9);
  EXPECT_EQ(d->Planes[0][9], 0);
  EXPECT_EQ(d->Planes[0][0], 0);
  BlitBitmap(a, 0, 0, c, 0, 0, 5, 2);  // different kinds: nothing
  EXPECT_EQ(c->Planes[0][0], 9);
  FreeMaskPlane(a);
  FreeMaskPlane(b);
  FreePlane(c);
  FreePlane(d);
}
