/*
 * Checks the ARGB buffer routines against the reference pixel helpers of the test support code. An
 * ARGB buffer holds four bytes per pixel, alpha first and then red, green and blue, and ARGBWord
 * reads one pixel as a word with alpha in the top byte. Buffers go into bitmaps of each format and
 * back, with an optional key-colour mask. Palette pens become ARGB both plainly and in the two HAM
 * modes, key colours become masks by bytes per pixel, and single rows go into each 4-byte layout.
 * The one test that changes the screen format sets PIXFMT_BGRA32 again before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/argb.h"
#include "gfx/argb_rows.h"
#include "gfx/bytes.h"
#include "gfx/pixel_convert.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "tests/gfx/support/bitmap_factory.h"

static std::vector<uint8_t> RandomARGB(int32_t n, uint64_t seed) {
  std::vector<uint8_t> v((size_t)n * 4);
  TestRandom rnd(seed);
  for (auto& b : v) b = (uint8_t)rnd.Next();
  return v;
}

TEST(ARGB, ToBitmapAndBackInEveryFormat) {
  const int32_t w = 11, h = 4;
  std::vector<uint8_t> pixels = RandomARGB(w * h, 5);
  for (int32_t f : kAllFormats) {
    // ARGBToBitmap takes no format argument and is expected to make its bitmap in the screen
    // format, so each format is selected first.
    SetScreenPixelFormat(f);
    zvBitmap* bm = nullptr;
    // A key of -1 with a null mask pointer asks for no mask, and a result of 0 means the bitmap
    // was made.
    ASSERT_EQ(ARGBToBitmap(pixels.data(), -1, w, h, &bm, nullptr), 0);
    for (int32_t i = 0; i < w * h; i++) {
      uint32_t v = ARGBWord(pixels.data(), i);
      RefColour want = RefQuantise(f, RefColour{(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v});
      ASSERT_TRUE(PixelAt(bm, i % w, i / w) == want) << "format " << f << " pixel " << i;
    }
    uint8_t* back = ReadBitmapARGB(bm, w, h);
    ASSERT_NE(back, nullptr);
    for (int32_t i = 0; i < w * h; i++) {
      RefColour q = PixelAt(bm, i % w, i / w);
      // Read back, a pixel keeps its stored colour but gets alpha 0 even in formats that store
      // alpha, so red 0x12, green 0x34 and blue 0x56 read as 0x00123456.
      uint32_t want = (uint32_t)q.r << 16 | (uint32_t)q.g << 8 | q.b;  // alpha byte 0
      ASSERT_EQ(ARGBWord(back, i), want) << "format " << f;
    }
    FreeARGB(back);
    DisposeBitmap(bm);
  }
  SetScreenPixelFormat(PIXFMT_BGRA32);
}

TEST(ARGB, ReadingPastTheBitmapGivesZero) {
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_RGB24, 3, 2, 9);
  // Asking for 5 x 3 from a 3 x 2 bitmap gives rows of 5 words. Indexes 3 and 4 are columns 3 and
  // 4 of row 0, past the width, and index 12 is column 2 of row 2, past the height.
  uint8_t* out = ReadBitmapARGB(bm, 5, 3);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(ARGBWord(out, 3), 0u);
  EXPECT_EQ(ARGBWord(out, 4), 0u);
  EXPECT_EQ(ARGBWord(out, 12), 0u);
  EXPECT_NE(ARGBWord(out, 0) | ARGBWord(out, 1) | ARGBWord(out, 2), 0u);
  FreeARGB(out);
  DisposeBitmap(bm);
}

TEST(ARGB, KeyColourMaskComparesWholeWords) {
  const int32_t w = 19, h = 2;
  std::vector<uint8_t> pixels((size_t)w * h * 4, 0);
  for (int32_t i = 0; i < w * h; i++) SetARGBWord(pixels.data(), i, i % 3 == 0 ? 0x00A8A8A8 : 0x00102030 + i);
  SetARGBWord(pixels.data(), 1, 0xFFA8A8A8);  // the key colour with alpha: no match
  zvBitmap* bm = nullptr;
  zvPlane* mask = nullptr;
  ASSERT_EQ(ARGBToBitmap(pixels.data(), 0xA8A8A8, w, h, &bm, &mask), 0);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Width, bm->Width);
  // A set mask bit marks a pixel that is not the key. Bits run most significant first, so a width
  // of 19 puts columns 16 to 18 in the top three bits of byte 2 and leaves its low five bits,
  // 0x1F, unused.
  for (int32_t i = 0; i < w * h; i++)
    EXPECT_EQ(MaskBit(mask->Planes[0] + (i / w) * mask->BytesPerRow, i % w), i % 3 != 0) << i;
  // Bits past the width in the last byte stay clear.
  EXPECT_EQ(mask->Planes[0][2] & 0x1F, 0);
  FreeMaskPlane(mask);
  DisposeBitmap(bm);
}

TEST(ARGB, WriteClipsToTheBitmap) {
  zvBitmap* bm = MakeTestBitmap(PIXFMT_ARGB32, 4, 4);
  std::vector<uint8_t> src = RandomARGB(36, 2);  // 6 x 6 words
  // The source row length is in bytes: 24 is 6 words. The destination starts at (-1, 2), so its
  // first column and the rows that would land at 4 and 5 are clipped, leaving 3 x 2 pixels
  // written.
  WriteARGBToBitmap(src.data(), 1, 1, 24, bm, -1, 2, 4, 4);
  // Destination (0, 2) takes source (1 + 1, 1); (2, 3) takes (1 + 3, 2). Alpha bytes are kept.
  EXPECT_EQ(LoadBE32(BitmapPixel(bm, 0, 2)), ARGBWord(src.data(), 1 * 6 + 2));
  EXPECT_EQ(LoadBE32(BitmapPixel(bm, 2, 3)), ARGBWord(src.data(), 2 * 6 + 4));
  EXPECT_EQ(LoadBE32(BitmapPixel(bm, 0, 0)), 0u);
  EXPECT_TRUE(PaddingIntact(bm));
  WriteARGBToBitmap(src.data(), -1, 0, 24, bm, 0, 0, 4, 4);  // negative source: nothing
  EXPECT_EQ(LoadBE32(BitmapPixel(bm, 0, 0)), 0u);
  DisposeBitmap(bm);
}

TEST(ARGB, PlanarAndChunkyBitmapsGoThroughThePaletteWithAlphaZero) {
  uint32_t palette[256];
  // Every entry carries alpha 0xFF, which the bitmap paths drop to 0. Pen 255 gives 255 * 0x010203
  // = 0x010100FD, and the last check masks off its carry into the top byte.
  for (int i = 0; i < 256; i++) palette[i] = 0xFF000000u | (uint32_t)i * 0x010203;
  zvBitmap* planar = AllocPlanarBitmap(10, 2, 3);
  // Pixel (4, 1) gets pen 5 (planes 0 and 2).
  SetMaskBit(planar->Planes[0] + planar->BytesPerRow, 4, true);
  SetMaskBit(planar->Planes[2] + planar->BytesPerRow, 4, true);
  uint8_t* out = BitmapToARGB(planar, palette, 10, 2, 0);
  ASSERT_NE(out, nullptr);
  // Index 14 is row 1, column 4 of the 10-wide result, and pen 5 gives 5 * 0x010203 = 0x050A0F
  // with alpha 0.
  EXPECT_EQ(ARGBWord(out, 14), 5u * 0x010203);
  EXPECT_EQ(ARGBWord(out, 13), 0u);
  FreeARGB(out);
  DisposeBitmap(planar);
  zvPlane* chunky = AllocChunkyPlane(3, 1, 1);
  chunky->Planes[0][0] = 7;
  chunky->Planes[0][2] = 255;
  out = BitmapToARGB(chunky, palette, 3, 1, 0);
  EXPECT_EQ(ARGBWord(out, 0), 7u * 0x010203);
  EXPECT_EQ(ARGBWord(out, 2), (255u * 0x010203) & 0xFFFFFF);
  FreeARGB(out);
  FreePlane(chunky);
}

TEST(Palette, PlainLookupPassesTheTopByte) {
  uint32_t palette[256] = {0};
  palette[3] = 0x80112233;
  uint8_t pens[4] = {3, 0, 3, 99};  // row of 2 pixels, bytes per row 2
  uint8_t out[16];
  // The four pens form two rows of two. Unlike the bitmap paths, the plain lookup keeps the
  // palette's top byte, 0x80.
  PaletteToARGB(pens, out, palette, 2, 2, 2, 0);
  EXPECT_EQ(ARGBWord(out, 0), 0x80112233u);
  EXPECT_EQ(ARGBWord(out, 2), 0x80112233u);
  EXPECT_EQ(ARGBWord(out, 3), 0u);
}

TEST(Palette, Ham8ModifiesTheTopSixBitsAndRestartsEveryRow) {
  uint32_t palette[256] = {0};
  palette[0] = 0x010203;
  palette[5] = 0x404040;
  // In HAM8 the top two bits choose the action: 0x00 palette, 0x40 blue, 0x80 red, 0xC0 green. The
  // low six bits become the top six bits of that channel, and the low two bits come from the
  // previous colour, which is palette[0] at the start of a row.
  const uint8_t pens[] = {0x40 | 0x3F, 0x80 | 0x01, 0xC0 | 0x20, 0x05, 0x40};
  uint8_t out[40];
  PaletteToARGB(pens, out, palette, 5, 1, 5, 8);
  EXPECT_EQ(ARGBWord(out, 0), 0x0102FFu);  // blue: 0x3F << 2 | (0x03 & 3)
  EXPECT_EQ(ARGBWord(out, 1), 0x0502FFu);  // red: 1 << 2 | (0x01 & 3)
  EXPECT_EQ(ARGBWord(out, 2), 0x0582FFu);  // green: 0x20 << 2 | (0x02 & 3)
  EXPECT_EQ(ARGBWord(out, 3), 0x404040u);
  EXPECT_EQ(ARGBWord(out, 4), 0x404000u);
  const uint8_t two[] = {0x80 | 0x3F, 0x00, 0x80 | 0x3F, 0x00};
  PaletteToARGB(two, out, palette, 2, 2, 2, 8);
  EXPECT_EQ(ARGBWord(out, 2), ARGBWord(out, 0));  // the second row starts again from pen 0
  EXPECT_EQ(ARGBWord(out, 0), 0xFD0203u);
}

TEST(Palette, Ham6UsesNibblesAndReducedBaseColours) {
  uint32_t palette[256] = {0};
  palette[0] = 0x1F2E3D;
  palette[2] = 0xABCDEF;
  // In HAM6 a top nibble of 0x10, 0x20 or 0x30 sets blue, red or green to the low nibble times
  // 0x11. Palette pens keep four bits per channel, so 0x1F2E3D is used as 0x112233 and 0xABCDEF as
  // 0xAACCEE.
  const uint8_t pens[] = {0x10 | 0x9, 0x20 | 0xF, 0x30 | 0x1, 0x02, 0xC0 | 0x02};
  uint8_t out[40];
  PaletteToARGB(pens, out, palette, 5, 1, 5, 6);
  EXPECT_EQ(ARGBWord(out, 0), 0x112299u);  // base 0x112233, blue 9 * 0x11
  EXPECT_EQ(ARGBWord(out, 1), 0xFF2299u);
  EXPECT_EQ(ARGBWord(out, 2), 0xFF1199u);
  EXPECT_EQ(ARGBWord(out, 3), 0xAACCEEu);
  EXPECT_EQ(ARGBWord(out, 4), 0xAACCEEu);  // bits 7-6 are ignored
}

TEST(ColorKey, MasksForEveryFormat) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeRandomBitmap(f, 21, 3, 4, false);
    const uint32_t key = 0x336699;
    for (int32_t x = 0; x < 21; x += 4) SetPixelAt(bm, x, 1, RefColour{0, 0x33, 0x66, 0x99});
    zvPlane* mask = AllocMaskPlane(bm, 21, 3, 1);
    zvBitmapLock lock;
    LockBitmapPixels(bm, &lock);
    uint32_t native = ColorToPixel(key, f);
    switch (lock.bytesPerPixel) {
      case 4: ColorKeyToMask32(lock.base, mask->Planes[0], 21, 3, mask->BytesPerRow, native, lock.rowPixels); break;
      case 3: ColorKeyToMask24(lock.base, mask->Planes[0], 21, 3, mask->BytesPerRow, native, lock.rowPixels); break;
      // The 2-byte member gets 0xABCD in the upper half of the value and must still match, so only
      // the low 16 bits count.
      default: ColorKeyToMask16(lock.base, mask->Planes[0], 21, 3, mask->BytesPerRow, native | 0xABCD0000, lock.rowPixels); break;
    }
    for (int32_t y = 0; y < 3; y++)
      for (int32_t x = 0; x < 21; x++) {
        // A pixel is keyed when it equals the key after quantising to the format. Keyed pixels get
        // a clear mask bit.
        bool keyed = RefQuantise(f, PixelAt(bm, x, y)) == RefQuantise(f, RefColour{0, 0x33, 0x66, 0x99});
        ASSERT_EQ(MaskBit(mask->Planes[0] + y * mask->BytesPerRow, x), !keyed) << f << " " << x << "," << y;
      }
    FreeMaskPlane(mask);
    DisposeBitmap(bm);
  }
}

// Rows of every 4-byte layout, byte by byte: where each channel of an ARGB
// word lands, and that alpha comes back only when asked for.
TEST(ARGB, RowsOfTheFourByteLayoutsPutEachChannelInItsPlace) {
  struct Layout {
    int32_t format;
    int a, r, g, b;  // byte offsets in a pixel
  };
  const Layout layouts[] = {{PIXFMT_ARGB32, 0, 1, 2, 3}, {PIXFMT_BGRA32, 3, 2, 1, 0}, {PIXFMT_RGBA32, 3, 0, 1, 2}};
  const int32_t n = 5;
  std::vector<uint8_t> argb = RandomARGB(n, 9);
  for (const Layout& l : layouts) {
    std::vector<uint8_t> pixels(n * 4, 0xEE);
    ARGBRowToPixels(argb.data(), pixels.data(), l.format, n);
    for (int32_t i = 0; i < n; i++) {
      const uint8_t* s = &argb[i * 4];
      const uint8_t* p = &pixels[i * 4];
      EXPECT_EQ(p[l.a], s[0]) << "format " << l.format << " pixel " << i;
      EXPECT_EQ(p[l.r], s[1]) << "format " << l.format << " pixel " << i;
      EXPECT_EQ(p[l.g], s[2]) << "format " << l.format << " pixel " << i;
      EXPECT_EQ(p[l.b], s[3]) << "format " << l.format << " pixel " << i;
    }
    for (bool keepAlpha : {true, false}) {
      std::vector<uint8_t> back(n * 4, 0xEE);
      PixelsToARGBRow(pixels.data(), l.format, back.data(), n, keepAlpha);
      for (int32_t i = 0; i < n * 4; i++) {
        // Byte 0 of each ARGB pixel is alpha. Without keepAlpha it comes back 0, and every other
        // byte must round-trip unchanged.
        uint8_t want = i % 4 == 0 && !keepAlpha ? 0 : argb[i];
        EXPECT_EQ(back[i], want) << "format " << l.format << " byte " << i << " keepAlpha " << keepAlpha;
      }
    }
  }
}
