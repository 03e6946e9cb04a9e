/*
 * Tests the alpha blits and the alpha-plane helpers on bitmaps built by the test factory. Blit
 * results are checked in two ways: against worked numbers for single pixels, and against a
 * per-pixel reference built from RefMove and RefQuantise over random bitmaps in every format.
 * Clipped writes must leave the pixels outside the area and the row padding untouched. A null
 * destination must print its exact error line on stdout. Each test frees every plane and bitmap it
 * allocates.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/alpha.h"
#include "gfx/bytes.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"

namespace {

// Random weights, with runs of transparent and opaque pixels in every other
// row so that the whole-group paths are taken too.
zvPlane* RandomAlpha(int32_t w, int32_t h, uint64_t seed) {
  // Each value comes from one random draw: a third or a quarter of draws give 0, as many give 255,
  // and the rest give a byte of v >> 8.
  zvPlane* p = AllocChunkyPlane(w, h, 1);
  TestRandom rnd(seed);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w;) {
      uint32_t v = rnd.Next();
      if (y % 2) {
        // Odd rows repeat one weight over a run so that long stretches of 0 or 255 appear; the run
        // is cut off at the row's end.
        int32_t run = rnd.Range(1, 20);
        uint8_t a = (uint8_t)(v % 3 == 0 ? 0 : v % 3 == 1 ? 255 : v >> 8);
        for (; run > 0 && x < w; run--, x++) p->Planes[0][y * w + x] = a;
      } else {
        p->Planes[0][y * w + x++] = (uint8_t)(v % 4 == 0 ? 0 : v % 4 == 1 ? 255 : v >> 8);
      }
    }
  return p;
}

}  // namespace

// Alpha 0 must leave the destination word whole, including its 0x44 first byte. Alpha 255 must
// copy the source word whole, including 0x33. Alpha 128 blends and leaves the first byte 0.
TEST(AlphaBitMap, SpecifiedCases) {
  zvBitmap* white = MakeTestBitmap(PIXFMT_RGBA32, 1, 1);
  zvBitmap* black = MakeTestBitmap(PIXFMT_RGBA32, 1, 1);
  SetPixelAt(white, 0, 0, RefColour{0x33, 255, 255, 255});
  SetPixelAt(black, 0, 0, RefColour{0x44, 0, 0, 0});
  zvPlane* alpha = AllocChunkyPlane(1, 1, 1);
  alpha->Planes[0][0] = 0;
  BltAlphaBitMap(white, 0, 0, black, 0, 0, 1, 1, alpha);
  EXPECT_TRUE(PixelAt(black, 0, 0) == (RefColour{0x44, 0, 0, 0}));
  alpha->Planes[0][0] = 128;
  BltAlphaBitMap(white, 0, 0, black, 0, 0, 1, 1, alpha);
  // 255 * 128 >> 8 = 127 for each colour of white over black.
  EXPECT_TRUE(PixelAt(black, 0, 0) == (RefColour{0, 127, 127, 127}));
  // The black pixel is reset so the 255 case starts from the same word.
  SetPixelAt(black, 0, 0, RefColour{0x44, 0, 0, 0});
  alpha->Planes[0][0] = 255;
  BltAlphaBitMap(white, 0, 0, black, 0, 0, 1, 1, alpha);
  EXPECT_TRUE(PixelAt(black, 0, 0) == (RefColour{0x33, 255, 255, 255}));  // the whole word
  testing::internal::CaptureStdout();
  BltAlphaBitMap(white, 0, 0, nullptr, 0, 0, 1, 1, alpha);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR! BLTALPHABITMAP() CALLED WITH DST=NULL!\n");
  FreePlane(alpha);
  DisposeBitmap(white);
  DisposeBitmap(black);
}

TEST(AlphaBitMap, EveryFormatFollowsTheBlendRuleAtItsPrecision) {
  // The same seed gives the same offsets and sizes on every run.
  TestRandom rnd(12);
  for (int32_t f : kAllFormats)
    for (int round = 0; round < 12; round++) {
      zvBitmap* src = MakeRandomBitmap(f, 41, 7, round);
      zvBitmap* dst = MakeRandomBitmap(f, 37, 9, round + 50);
      zvBitmap* before = ConvertBitmap(dst, f);
      // On rounds divisible by 3 the alpha plane is only 12 wide, so the alpha width clips the
      // blit as well.
      zvPlane* alpha = RandomAlpha(round % 3 ? 41 : 12, 7, round);
      // Negative offsets and sizes past both bitmaps drive the clipping paths.
      int32_t sx = rnd.Range(-5, 10), sy = rnd.Range(-3, 5), dx = rnd.Range(-5, 10), dy = rnd.Range(-3, 5);
      int32_t w = rnd.Range(0, 45), h = rnd.Range(0, 10);
      BltAlphaBitMap(src, sx, sy, dst, dx, dy, w, h, alpha);
      for (int32_t y = 0; y < 9; y++)
        for (int32_t x = 0; x < 37; x++) {
          // j and i are the offset inside the blit rectangle; ax and ay are the matching source
          // position, which also indexes the alpha plane.
          int32_t j = x - dx, i = y - dy, ax = sx + j, ay = sy + i;
          RefColour want = PixelAt(before, x, y);
          // The reference draws only where the pixel lies inside the rectangle and the source
          // position lies on the alpha plane (7 rows); elsewhere the destination must keep its old
          // colour.
          if (j >= 0 && j < w && i >= 0 && i < h && ax >= 0 && ay >= 0 && ax < alpha->Width && ay < 7) {
            int32_t a = alpha->Planes[0][ay * alpha->BytesPerRow + ax];
            // 255 copies the source exactly and 0 keeps the destination; other weights go through
            // RefMove at the format's precision.
            if (a == 255) want = PixelAt(src, ax, ay);
            else if (a != 0) want = RefMove(f, want, PixelAt(src, ax, ay), a);
          }
          ASSERT_TRUE(PixelAt(dst, x, y) == want) << "format " << f << " at " << x << "," << y;
        }
      // No write may spill into the bytes past each row's pixels.
      ASSERT_TRUE(PaddingIntact(dst));
      FreePlane(alpha);
      DisposeBitmap(src);
      DisposeBitmap(dst);
      DisposeBitmap(before);
    }
}

// One blit over the whole 37 by 9 area, run through SameAsCanonical for each format.
TEST(AlphaBitMap, LayoutsAgreeWithTheirCanonicalFormat) {
  zvPlane* alpha = RandomAlpha(37, 9, 4);
  for (int32_t f : kAllFormats)
    EXPECT_TRUE(SameAsCanonical(f, [&](zvBitmap* d, zvBitmap* s) { BltAlphaBitMap(s, 0, 0, d, 0, 0, 37, 9, alpha); }));
  FreePlane(alpha);
}

// An RGB24 source blitted into BGR16: pixel 0 (alpha 0) keeps its colour, pixel 1 (alpha 255)
// takes the source colour quantised to BGR16.
TEST(AlphaBitMap, SourcesOfAnotherFormatAreConverted) {
  zvBitmap* src = MakeRandomBitmap(PIXFMT_RGB24, 4, 1, 1);
  zvBitmap* dst = MakeRandomBitmap(PIXFMT_BGR16, 4, 1, 2);
  zvPlane* alpha = AllocChunkyPlane(4, 1, 1);
  alpha->Planes[0][1] = 255;
  zvBitmap* before = ConvertBitmap(dst, PIXFMT_BGR16);
  BltAlphaBitMap(src, 0, 0, dst, 0, 0, 4, 1, alpha);
  EXPECT_TRUE(PixelAt(dst, 0, 0) == PixelAt(before, 0, 0));
  EXPECT_TRUE(PixelAt(dst, 1, 0) == RefQuantise(PIXFMT_BGR16, PixelAt(src, 1, 0)));
  FreePlane(alpha);
  DisposeBitmap(src);
  DisposeBitmap(dst);
  DisposeBitmap(before);
}

// Mode 0 treats any nonzero coverage as full colour, so coverage 1 already gives white. Mode 1
// scales the colour by the coverage.
TEST(AlphaChannel, ModesZeroAndOneWithACoverageByte) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeTestBitmap(f, 4, 1);
    zvPlane* cov = AllocChunkyPlane(4, 1, 1);
    const uint8_t c[4] = {0, 1, 128, 255};
    memcpy(cov->Planes[0], c, 4);
    BltAlphaChannel({.coverage = cov, .destination = bm, .area = {.width = 4, .height = 1, .sourceWidth = 4,
                     .sourceHeight = 1, .destWidth = 4, .destHeight = 1}, .colour = 0xFFFFFF, .mode = 0});
    RefColour white = RefQuantise(f, RefColour{0, 255, 255, 255}), black = {0, 0, 0, 0};
    EXPECT_TRUE(PixelAt(bm, 0, 0) == black);
    EXPECT_TRUE(PixelAt(bm, 1, 0) == white);
    EXPECT_TRUE(PixelAt(bm, 3, 0) == white);
    // The row is reset to black so mode 1 starts from the same pixels.
    FillRectRGB(bm, 0, 0, 4, 1, 0);
    BltAlphaChannel({.coverage = cov, .destination = bm, .area = {.width = 4, .height = 1, .sourceWidth = 4,
                     .sourceHeight = 1, .destWidth = 4, .destHeight = 1}, .colour = 0xFFFFFF, .mode = 1});
    EXPECT_TRUE(PixelAt(bm, 3, 0) == white) << f;
    EXPECT_TRUE(PixelAt(bm, 0, 0) == black);
    // Formats other than 16-bit blend at 8 bits per component.
    if (RefBytes(f) != 2) {
      EXPECT_TRUE(PixelAt(bm, 2, 0) == (RefColour{0, 127, 127, 127})) << f;  // 0 + (255 * 128 >> 8)
      EXPECT_TRUE(PixelAt(bm, 1, 0) == (RefColour{0, 0, 0, 0}));              // 255 * 1 >> 8
    } else {
      // 16-bit: f + (c * (t - (f << 3)) >> 11): 128 * 248 >> 11 = 15 for 5-bit fields.
      EXPECT_EQ(PixelAt(bm, 2, 0).r, 15 << 3) << f;
    }
    FreePlane(cov);
    DisposeBitmap(bm);
  }
}

// With the destination alpha at 0, mode 2 writes the coverage into it and the full colour into the
// pixel.
TEST(AlphaChannel, ModeTwoMergesIntoTheDestinationAlpha) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_ARGB32, 1, 1);
  zvPlane* cov = AllocChunkyPlane(1, 1, 1);
  zvPlane* alpha = AllocChunkyPlane(1, 1, 1);
  cov->Planes[0][0] = 100;
  BltAlphaChannel({.coverage = cov, .destination = bm, .area = {.width = 1, .height = 1, .sourceWidth = 1,
                   .sourceHeight = 1, .destWidth = 1, .destHeight = 1}, .colour = 0xC8C8C8, .mode = 2,
                   .destAlpha = alpha});
  EXPECT_EQ(alpha->Planes[0][0], 100);
  EXPECT_TRUE(PixelAt(bm, 0, 0) == (RefColour{0, 200, 200, 200}));
  // The second call starts with destination alpha 100 and a black pixel.
  SetPixelAt(bm, 0, 0, RefColour{0, 0, 0, 0});
  BltAlphaChannel({.coverage = cov, .destination = bm, .area = {.width = 1, .height = 1, .sourceWidth = 1,
                   .sourceHeight = 1, .destWidth = 1, .destHeight = 1}, .colour = 0xC8C8C8, .mode = 2,
                   .destAlpha = alpha});
  EXPECT_EQ(alpha->Planes[0][0], 100);  // 255 * (100 + (0 * 100 >> 8)) / 255
  EXPECT_TRUE(PixelAt(bm, 0, 0) == (RefColour{0, 78, 78, 78}));  // 200 * 100 >> 8
  alpha->Planes[0][0] = 0;
  BltAlphaChannel({.coverage = cov, .destination = bm, .area = {.width = 1, .height = 1, .sourceWidth = 1,
                   .sourceHeight = 1, .destWidth = 1, .destHeight = 1}, .colour = 0xC8C8C8, .mode = 2,
                   .destAlpha = alpha, .intensity = 128});
  // An intensity of 128 scales the coverage before it is merged.
  EXPECT_EQ(alpha->Planes[0][0], 50);  // 128 * 100 / 255
  FreePlane(cov);
  FreePlane(alpha);
  DisposeBitmap(bm);
}

// Mode 3 takes its coverage from a 16-bit array with its own stride instead of a coverage plane.
TEST(AlphaChannel, ModeThreeReadsSixteenBitCoverage) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGB24, 3, 1);
  zvPlane* alpha = AllocChunkyPlane(3, 1, 1);
  const uint16_t cov16[3] = {0, 0x0180, 0x0140};
  alpha->Planes[0][2] = 200;
  BltAlphaChannel({.destination = bm, .area = {.width = 3, .height = 1, .sourceWidth = 3, .sourceHeight = 1,
                   .destWidth = 3, .destHeight = 1}, .colour = 0xFF0000, .mode = 3, .destAlpha = alpha,
                   .coverage16 = cov16, .coverage16Stride = 3});
  EXPECT_TRUE(PixelAt(bm, 0, 0) == (RefColour{0, 0, 0, 0}));
  // Coverage 0x0180 gives full red; the alpha byte is 255 * 0x180 / 255 cut to 8 bits.
  EXPECT_TRUE(PixelAt(bm, 1, 0) == (RefColour{0, 255, 0, 0}));
  EXPECT_EQ(alpha->Planes[0][1], (uint8_t)(255 * 0x180 / 255));
  EXPECT_TRUE(PixelAt(bm, 2, 0) == (RefColour{0, 63, 0, 0}));  // 255 * 0x40 >> 8
  // 200 + ((64 - 200) * 64 >> 8) = 200 - 34 = 166.
  EXPECT_EQ(alpha->Planes[0][2], 200 + ((0x40 - 200) * 0x40 >> 8));
  FreePlane(alpha);
  DisposeBitmap(bm);
}

// Modes 0 to 2 in every format, with and without a texture. The first run of the lambda writes
// into alphaA and any later run into alphaB. Both start from the same destination alpha, so the
// alpha results must match byte for byte.
TEST(AlphaChannel, TexturesAndLayouts) {
  zvPlane* cov = RandomAlpha(37, 9, 6);
  zvPlane* destAlpha = RandomAlpha(37, 9, 7);
  for (int32_t mode = 0; mode < 3; mode++)
    for (int32_t f : kAllFormats) {
      for (bool texture : {false, true}) {
        zvPlane* alphaA = AllocChunkyPlane(37, 9, 1);
        zvPlane* alphaB = AllocChunkyPlane(37, 9, 1);
        int calls = 0;
        EXPECT_TRUE(SameAsCanonical(f, [&](zvBitmap* d, zvBitmap* s) {
          zvPlane* a = calls++ == 0 ? alphaA : alphaB;
          // The destination alpha is restored before each run so that both runs start from equal
          // planes.
          memcpy(a->Planes[0], destAlpha->Planes[0], 37 * 9);
          BltAlphaChannel({.coverage = cov, .destination = d, .area = {.width = 37, .height = 9, .sourceWidth = 37,
                           .sourceHeight = 9, .destWidth = 37, .destHeight = 9}, .colour = 0x19A4E7, .mode = mode,
                           .destAlpha = a, .intensity = 200, .texture = texture ? s : nullptr});
        })) << "mode " << mode;
        EXPECT_EQ(memcmp(alphaA->Planes[0], alphaB->Planes[0], 37 * 9), 0);
        FreePlane(alphaA);
        FreePlane(alphaB);
      }
    }
  FreePlane(cov);
  FreePlane(destAlpha);
}

TEST(AlphaChannel, ClipsToTheGivenSizesAndThePlanes) {
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_BGRA32, 8, 6, 3);
  zvBitmap* before = ConvertBitmap(bm, PIXFMT_BGRA32);
  zvPlane* cov = AllocChunkyPlane(5, 5, 1);
  memset(cov->Planes[0], 255, 25);
  // A negative destination x moves the source; widths larger than everything.
  BltAlphaChannel({.coverage = cov, .destination = bm, .area = {.dx = -2, .dy = 4, .width = 1000, .height = 1000,
                   .sourceWidth = 1000, .sourceHeight = 1000, .destWidth = 6, .destHeight = 1000},
                   .colour = 0x000000, .mode = 0});
  for (int32_t y = 0; y < 6; y++)
    for (int32_t x = 0; x < 8; x++) {
      bool drawn = x < 3 && y >= 4;  // source columns 2..4, destination width 6, bitmap rows 4..5
      // Colour 0 turns each drawn pixel black with a first byte of 0.
      RefColour want = drawn ? RefColour{0, 0, 0, 0} : PixelAt(before, x, y);
      ASSERT_TRUE(PixelAt(bm, x, y) == want) << x << "," << y;
    }
  EXPECT_TRUE(PaddingIntact(bm));
  testing::internal::CaptureStdout();
  BltAlphaChannel({.coverage = cov, .destination = nullptr, .area = {.width = 1, .height = 1, .sourceWidth = 1,
                   .sourceHeight = 1, .destWidth = 1, .destHeight = 1}, .colour = 0, .mode = 0});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR! BLTALPHACHANNEL() CALLED WITH DST=NULL!\n");
  FreePlane(cov);
  DisposeBitmap(bm);
  DisposeBitmap(before);
}

// Each case blends one pixel at (1,1) of 2 by 2 planes (byte 3). Mode 0 copies s even when it is
// 0, mode 1 copies only a nonzero s, mode 2 gives 255 - 7 = 248 for s 7, and mode 3 gives 255.
// Mode 4 gives 200 * 128 / 256 = 100. Mode 5 keeps a destination of 0. Mode 6 writes the low byte
// of value where s is nonzero. Mode 42 copies s.
TEST(AlphaPlanes, CombineModes) {
  struct Case { int32_t mode, value; uint8_t s, d, want; };
  const Case cases[] = {
      {0, 0, 0, 9, 0},     {0, 0, 7, 9, 7},     {1, 0, 0, 9, 9},     {1, 0, 7, 9, 7},
      {2, 0, 0, 9, 9},     {2, 0, 7, 9, 248},   {3, 0, 0, 9, 9},     {3, 0, 7, 9, 255},
      {4, 128, 0, 9, 9},   {4, 128, 200, 9, 100}, {5, 0, 7, 0, 0},   {5, 0, 7, 9, 248},
      {6, 0x1234, 7, 9, 0x34}, {6, 5, 0, 9, 9}, {42, 0, 7, 9, 7},
  };
  for (const Case& c : cases) {
    zvPlane* s = AllocChunkyPlane(2, 2, 1);
    zvPlane* d = AllocChunkyPlane(2, 2, 1);
    s->Planes[0][3] = c.s;
    d->Planes[0][3] = c.d;
    CombineAlpha({.source = s, .destination = d, .area = {.sx = 1, .sy = 1, .dx = 1, .dy = 1, .width = 1,
                  .height = 1, .sourceWidth = 2, .sourceHeight = 2, .destWidth = 2, .destHeight = 2},
                  .mode = c.mode, .value = c.value});
    EXPECT_EQ(d->Planes[0][3], c.want) << "mode " << c.mode;
    FreePlane(s);
    FreePlane(d);
  }
}

// dx -1 skips source column 0, so bytes 0 to 2 get 2, 3 and 4. The destination width of 3 leaves
// byte 3 at 0.
TEST(AlphaPlanes, CombineClipsANegativeDestination) {
  zvPlane* s = AllocChunkyPlane(4, 1, 1);
  zvPlane* d = AllocChunkyPlane(4, 1, 1);
  const uint8_t src[4] = {1, 2, 3, 4};
  memcpy(s->Planes[0], src, 4);
  CombineAlpha({.source = s, .destination = d, .area = {.dx = -1, .width = 10, .height = 10, .sourceWidth = 4,
                .sourceHeight = 1, .destWidth = 3, .destHeight = 1}, .mode = 0, .value = 0});
  const uint8_t want[4] = {2, 3, 4, 0};  // width cut to the destination width 3
  EXPECT_EQ(memcmp(d->Planes[0], want, 4), 0);
  FreePlane(s);
  FreePlane(d);
}

TEST(AlphaPlanes, FillThroughMaskFillRectAlphaToMaskAndScale) {
  zvPlane* mask = AllocMaskPlane(nullptr, 16, 2, 1);
  // Bits are read from the top down, so 0xA0 covers columns 0 and 2.
  mask->Planes[0][0] = 0xA0;  // columns 0 and 2
  zvPlane* plane = AllocChunkyPlane(4, 2, 1);
  // The fill lands at row 1 from column 1, so mask columns 0 and 2 become bytes 5 and 7; value
  // 0x1FF is written as 0xFF.
  FillAlphaThroughMask(mask, 0, 0, plane, 1, 1, 16, 16, 0x1FF);
  EXPECT_EQ(plane->Planes[0][5], 0xFF);
  EXPECT_EQ(plane->Planes[0][6], 0);
  EXPECT_EQ(plane->Planes[0][7], 0xFF);
  EXPECT_EQ(plane->Planes[0][1], 0);
  // A 2 by 2 rectangle at (-1,-1) clips to pixel (0,0) alone.
  FillAlphaRect(plane, -1, -1, 2, 2, 9);
  EXPECT_EQ(plane->Planes[0][0], 9);
  EXPECT_EQ(plane->Planes[0][1], 0);
  uint8_t alpha[4] = {255, 254, 0, 255};
  uint8_t bits[2] = {0x00, 0xFF};
  zvAlphaMaskRect rect = {0, 0, 3, 0, 4, 1};
  // The same alpha row is turned into mask bits at three thresholds (0, 1 and 7), each giving its
  // own pattern.
  AlphaToMaskBits(alpha, bits, 4, 2, 0, &rect);
  EXPECT_EQ(bits[0], 0x12);
  AlphaToMaskBits(alpha, bits, 4, 2, 1, &rect);
  EXPECT_EQ(bits[0], 0x0C);
  AlphaToMaskBits(alpha, bits, 4, 2, 7, &rect);
  EXPECT_EQ(bits[0], 0x00);
  uint8_t scaled[4];
  // Each weight is scaled by 128 / 255: 255 gives 128 and 0 stays 0.
  ScaleAlphaPlane(alpha, scaled, 128, 2, 2);
  EXPECT_EQ(scaled[0], 128);
  EXPECT_EQ(scaled[1], 127);  // 128 * 254 / 255
  EXPECT_EQ(scaled[2], 0);
  FreePlane(plane);
  FreeMaskPlane(mask);
}
