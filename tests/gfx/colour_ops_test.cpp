/*
 * Checks the per-pixel colour members for replace, invert, gray, tint and blend in every pixel
 * format against reference rules. The helpers lock a bitmap and choose the 4-, 3- or 2-byte member
 * by its bytes per pixel, filling the job structs as the callers named in the comments do.
 * Expected values come from the support code's reference colour helpers at each format's
 * precision.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/bytes.h"
#include "gfx/colour_ops.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"

namespace {

// Runs the member for the bitmap's bytes per pixel over its whole picture.
template <typename Op32, typename Op24, typename Op16>
void ByBytes(zvBitmap* bm, Op32 op32, Op24 op24, Op16 op16) {
  zvBitmapLock lock;
  ASSERT_NE(LockBitmapPixels(bm, &lock), 0u);
  switch (lock.bytesPerPixel) {
    case 4: op32(lock); break;
    case 3: op24(lock); break;
    // Any size other than 4 or 3 goes to the 2-byte member.
    default: op16(lock); break;
  }
  UnlockBitmapPixels(&lock);
}

void Invert(zvBitmap* bm) {
  ByBytes(bm, [&](zvBitmapLock& l) { InvertPixels32(l.base, bm->Width, bm->Height, l.format, l.rowPixels); },
          [&](zvBitmapLock& l) { InvertPixels24(l.base, bm->Width, bm->Height, l.format, l.rowPixels); },
          [&](zvBitmapLock& l) { InvertPixels16(l.base, bm->Width, bm->Height, l.format, l.rowPixels); });
}

void Gray(zvBitmap* bm) {
  ByBytes(bm, [&](zvBitmapLock& l) { GrayPixels32(l.base, bm->Width, bm->Height, l.format, l.rowPixels); },
          [&](zvBitmapLock& l) { GrayPixels24(l.base, bm->Width, bm->Height, l.format, l.rowPixels); },
          [&](zvBitmapLock& l) { GrayPixels16(l.base, bm->Width, bm->Height, l.format, l.rowPixels); });
}

void Replace(zvBitmap* bm, const int32_t* table) {
  ByBytes(bm, [&](zvBitmapLock& l) { ReplacePixelColors32(bm->Width, bm->Height, table, l.base, l.rowPixels); },
          [&](zvBitmapLock& l) { ReplacePixelColors24(bm->Width, bm->Height, table, l.base, l.rowPixels); },
          [&](zvBitmapLock& l) { ReplacePixelColors16(bm->Width, bm->Height, table, l.base, l.rowPixels); });
}

// As TintImage calls it: the 16-bit member gets the colour as an RGB16 value.
void Tint(zvBitmap* bm, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, int32_t level) {
  zvBitmapLock l;
  LockBitmapPixels(bm, &l);
  zvTintJob job = {l.base, x, y, w, h, colour, level, l.rowPixels, l.format};
  if (l.bytesPerPixel == 4) TintPixels32(&job);
  else if (l.bytesPerPixel == 3) TintPixels24(&job);
  else { job.colour = ColorToPixel(colour, PIXFMT_RGB16); TintPixels16(&job); }
  UnlockBitmapPixels(&l);
}

// As MixImage calls it, for the whole picture.
void Blend(zvBitmap* dst, zvBitmap* src, const zvPlane* mask, int32_t column, int32_t level) {
  zvBitmapLock d, s;
  LockBitmapPixels(dst, &d);
  LockBitmapPixels(src, &s);
  // Without a mask, the job gets a null plane and 0 row bytes. column is the mask bit that lines
  // up with pixel 0 of each row.
  zvBlendJob job = {s.base, d.base, mask ? mask->Planes[0] : nullptr, column, dst->Width, dst->Height, level,
                    s.rowPixels, d.rowPixels, mask ? mask->BytesPerRow : 0, d.format};
  if (d.bytesPerPixel == 4) BlendPixels32(&job);
  else if (d.bytesPerPixel == 3) BlendPixels24(&job);
  else BlendPixels16(&job);
  UnlockBitmapPixels(&s);
  UnlockBitmapPixels(&d);
}

int WorkBits(int32_t format, char channel) {
  // Gives the working bits per channel: 2-byte formats keep 5 for red and blue and 6 for green,
  // and other formats keep 8 for each.
  if (RefBytes(format) != 2) return 8;
  return channel == 'G' ? 6 : 5;
}

}  // namespace

TEST(Replace, ChainedIn32And16BitFirstValueIn24Bit) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeTestBitmap(f, 3, 1);
    FillRectRGB(bm, 0, 0, 1, 1, 0xFF0000);
    FillRectRGB(bm, 1, 0, 1, 1, 0x00FF00);
    FillRectRGB(bm, 2, 0, 1, 1, 0x0000FF);
    // The table is pairs of from and to values ended by -1, mapping red to green and green to
    // blue. In the 4- and 2-byte members red goes on down the table and ends blue. The 24-bit
    // member stops at the first match, so red stays green.
    const int32_t table[] = {(int32_t)ColorToPixel(0xFF0000, f), (int32_t)ColorToPixel(0x00FF00, f),
                             (int32_t)ColorToPixel(0x00FF00, f), (int32_t)ColorToPixel(0x0000FF, f), -1, 0};
    Replace(bm, table);
    int32_t depth = PixelFormatDepth(f);
    uint32_t redBecomes = RefBytes(f) == 3 ? 0x00FF00 : 0x0000FF;
    EXPECT_EQ(ReadPixelColor(bm, 0, 0, 0), RealColor(redBecomes, depth)) << f;
    EXPECT_EQ(ReadPixelColor(bm, 1, 0, 0), RealColor(0x0000FF, depth)) << f;
    EXPECT_EQ(ReadPixelColor(bm, 2, 0, 0), RealColor(0x0000FF, depth)) << f;
    DisposeBitmap(bm);
  }
}

TEST(Replace, ThirtyTwoBitWordsMatchOnlyWithTheirAlphaByte) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_BGRA32, 2, 1);
  SetPixelAt(bm, 0, 0, RefColour{0, 1, 2, 3});
  SetPixelAt(bm, 1, 0, RefColour{9, 1, 2, 3});
  // The BGRA32 word for 0x010203 has alpha 0, so the pixel with alpha 9 does not match. The
  // replacement is stored as the word given.
  const int32_t table[] = {(int32_t)ColorToPixel(0x010203, PIXFMT_BGRA32), 0x11223300, -1};
  Replace(bm, table);
  EXPECT_EQ(LoadBE32(BitmapPixel(bm, 0, 0)), 0x11223300u);
  EXPECT_TRUE(PixelAt(bm, 1, 0) == (RefColour{9, 1, 2, 3}));
  DisposeBitmap(bm);
}

TEST(Invert, FifteenBitWordsKeepTheirUnusedBitClear) {
  for (int32_t f : {PIXFMT_RGB15, PIXFMT_BGR15, PIXFMT_RGB15PC, PIXFMT_BGR15PC}) {
    zvBitmap* bm = MakeTestBitmap(f, 2, 1);
    FillRectRGB(bm, 0, 0, 2, 1, 0x00FF00);
    Invert(bm);
    // Inverting green in a 15-bit format must leave the unused top bit clear, giving the same word
    // as magenta.
    uint32_t word = LoadBE16(BitmapPixel(bm, 0, 0));
    EXPECT_EQ(word, ColorToPixel(0xFF00FF, f)) << f;  // still equal to the key of its colour
    Invert(bm);
    EXPECT_EQ(LoadBE16(BitmapPixel(bm, 1, 0)), ColorToPixel(0x00FF00, f));
    DisposeBitmap(bm);
  }
}

TEST(Invert, ThirtyTwoBitKeepsAlphaAndPlanesFlipEveryByte) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_RGBA32, 1, 1);
  SetPixelAt(bm, 0, 0, RefColour{0x5A, 0x00, 0x10, 0xFF});
  Invert(bm);
  // Alpha 0x5A stays, while red, green and blue of 0x00, 0x10 and 0xFF become 0xFF, 0xEF and 0x00.
  EXPECT_TRUE(PixelAt(bm, 0, 0) == (RefColour{0x5A, 0xFF, 0xEF, 0x00}));
  DisposeBitmap(bm);
  uint8_t plane[6] = {0, 0xFF, 0x0F, 1, 2, 3};
  // Plane bytes all flip, all 2 x 3 of them, so 1 becomes 0xFE.
  InvertPlaneBytes(plane, 2, 3);
  const uint8_t want[6] = {0xFF, 0, 0xF0, 0xFE, 0xFD, 0xFC};
  EXPECT_EQ(memcmp(plane, want, 6), 0);
}

TEST(Gray, WeightsPerChannelInEveryFormat) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeRandomBitmap(f, 9, 2, 3);
    zvBitmap* before = ConvertBitmap(bm, f);
    Gray(bm);
    for (int32_t x = 0; x < 9; x++) {
      RefColour c = PixelAt(before, x, 1);
      // Each channel is cut to the format's working bits before weighting. In a 2-byte format, red
      // 0xFF counts as 0xF8 and green 0xFF as 0xFC.
      auto work = [&](uint8_t v, char ch) { int s = 8 - WorkBits(f, ch); return (uint32_t)((v >> s) << s); };
      uint32_t g = (uint32_t)(0.299 * work(c.r, 'R') + 0.587 * work(c.g, 'G') + 0.114 * work(c.b, 'B'));
      RefColour want = RefQuantise(f, RefColour{0, (uint8_t)g, (uint8_t)g, (uint8_t)g});
      ASSERT_TRUE(PixelAt(bm, x, 1) == want) << "format " << f;
    }
    DisposeBitmap(bm);
    DisposeBitmap(before);
  }
}

TEST(Tint, LevelZeroKeepsAndFullLevelStopsOneStepShort) {
  for (int32_t f : {PIXFMT_RGB24, PIXFMT_ARGB32}) {
    zvBitmap* bm = MakeTestBitmap(f, 2, 1);
    SetPixelAt(bm, 0, 0, RefColour{0, 0, 100, 255});
    Tint(bm, 0, 0, 1, 1, 0xFFFFFF, 0);
    EXPECT_TRUE(PixelAt(bm, 0, 0) == (RefColour{0, 0, 100, 255}));
    Tint(bm, 0, 0, 1, 1, 0xFF0000, 255);
    // Going from (0, 100, 255) toward red at level 255, red reaches 254 rather than 255, while
    // green and blue reach 0.
    EXPECT_TRUE(PixelAt(bm, 0, 0) == (RefColour{0, 254, 0, 0}));  // floor(-99.6) and floor(-254.004) round down
    DisposeBitmap(bm);
  }
}

TEST(Tint, EveryFormatFollowsTheRuleAtItsPrecision) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeRandomBitmap(f, 37, 3, 8);
    zvBitmap* before = ConvertBitmap(bm, f);
    // The rectangle covers columns 1 to 35 of 37 and all three rows, so columns 0 and 36 stay as
    // they were.
    Tint(bm, 1, 0, 35, 3, 0x3C86D2, 97);
    // 2-byte members get the colour as an RGB16 value: a 6-bit green even on 15-bit screens.
    RefColour colour = {0, 0x3C, 0x86, 0xD2};
    RefColour target = RefBytes(f) == 2 ? RefQuantise(PIXFMT_RGB16, colour) : colour;
    for (int32_t y = 0; y < 3; y++)
      for (int32_t x = 0; x < 37; x++) {
        bool inside = x >= 1 && x < 36;
        RefColour want = inside ? RefMove(f, PixelAt(before, x, y), target, 97) : PixelAt(before, x, y);
        ASSERT_TRUE(PixelAt(bm, x, y) == want) << "format " << f << " at " << x << "," << y;
      }
    DisposeBitmap(bm);
    DisposeBitmap(before);
  }
}

TEST(Blend, EveryFormatFollowsTheRuleAtItsPrecision) {
  for (int32_t f : kAllFormats) {
    zvBitmap* src = MakeRandomBitmap(f, 37, 3, 1);
    zvBitmap* dst = MakeRandomBitmap(f, 37, 3, 2);
    zvBitmap* before = ConvertBitmap(dst, f);
    Blend(dst, src, nullptr, 0, 77);
    for (int32_t y = 0; y < 3; y++)
      for (int32_t x = 0; x < 37; x++)
        ASSERT_TRUE(PixelAt(dst, x, y) == RefMove(f, PixelAt(src, x, y), PixelAt(before, x, y), 255 - 77))
            << "format " << f << " at " << x << "," << y;
    DisposeBitmap(src);
    DisposeBitmap(dst);
    DisposeBitmap(before);
  }
}

TEST(Tint, ARectangleInEveryLayout) {
  for (int32_t f : kAllFormats)
    EXPECT_TRUE(SameAsCanonical(f, [](zvBitmap* d, zvBitmap*) { Tint(d, 3, 2, 30, 5, 0x3C82D2, 97); }));
}

TEST(Blend, LevelAndMaskInEveryLayout) {
  zvPlane* mask = AllocMaskPlane(nullptr, 64, 9, 1);
  TestRandom rnd(2);
  // Every third mask byte is 0xFF and the rest are random.
  for (int32_t i = 0; i < mask->BytesPerRow * 9; i++) mask->Planes[0][i] = (uint8_t)(i % 3 ? rnd.Next() : 0xFF);
  for (int32_t f : kAllFormats) {
    EXPECT_TRUE(SameAsCanonical(f, [&](zvBitmap* d, zvBitmap* s) { Blend(d, s, mask, 5, 77); }));
    EXPECT_TRUE(SameAsCanonical(f, [&](zvBitmap* d, zvBitmap* s) { Blend(d, s, nullptr, 0, 200); }));
  }
  FreeMaskPlane(mask);
}

TEST(Blend, LevelFullCopiesInsideTheMaskOnly) {
  for (int32_t f : kAllFormats) {
    zvBitmap* src = MakeRandomBitmap(f, 10, 1, 1, false);
    zvBitmap* dst = MakeRandomBitmap(f, 10, 1, 2, false);
    zvBitmap* before = ConvertBitmap(dst, f);
    zvPlane* mask = AllocMaskPlane(nullptr, 16, 1, 1);
    // With bit column 1 lined up with pixel 0, pixel x reads bit x + 1. Bits 2 to 5 therefore
    // select pixels 1 to 4, which at level 255 become the source colour.
    mask->Planes[0][0] = 0x3C;  // columns 2..5; the blend starts at bit column 1
    Blend(dst, src, mask, 1, 255);
    for (int32_t x = 0; x < 10; x++) {
      bool inside = x >= 1 && x <= 4;
      RefColour want = inside ? RefQuantise(f, PixelAt(src, x, 0)) : PixelAt(before, x, 0);
      ASSERT_TRUE(PixelAt(dst, x, 0) == want) << f << " " << x;
    }
    FreeMaskPlane(mask);
    DisposeBitmap(src);
    DisposeBitmap(dst);
    DisposeBitmap(before);
  }
}

TEST(ColourOps, OtherOperationsInEveryLayout) {
  for (int32_t f : kAllFormats) {
    EXPECT_TRUE(SameAsCanonical(f, [](zvBitmap* d, zvBitmap*) { Gray(d); }));
    EXPECT_TRUE(SameAsCanonical(f, [](zvBitmap* d, zvBitmap*) { Invert(d); }));
  }
}
