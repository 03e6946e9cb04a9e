/*
 * Checks the conversions between packed 0xRRGGBB colours and the stored pixel values of each
 * format, comparing them with the reference codec in the test support code and with worked values.
 * The tests cover ColorToPixel and PixelToColor in both directions, ReadPixelAny and WritePixelAny
 * on raw pixel bytes, what RealColor keeps at each depth, and what happens with format numbers
 * that are not in the table.
 */
#include <gtest/gtest.h>

#include "gfx/bytes.h"
#include "gfx/pixel_format.h"
#include "tests/gfx/support/bitmap_factory.h"

TEST(PixelFormat, ColorToPixelMatchesTheFormatTableForEveryFormat) {
  TestRandom rnd(7);
  for (int32_t f : kAllFormats) {
    for (int i = 0; i < 500; i++) {
      uint32_t colour = rnd.Next();  // bits 24-31 must not reach the pixel
      RefColour c = {0, (uint8_t)(colour >> 16), (uint8_t)(colour >> 8), (uint8_t)colour};
      uint8_t expected[4] = {0}, got[4] = {0};
      RefEncode(f, c, expected);
      // StorePixelValue writes the value in the format's byte size, so only the first RefBytes(f)
      // bytes are compared.
      StorePixelValue(got, PixelFormatBytes(f), ColorToPixel(colour, f));
      for (int k = 0; k < RefBytes(f); k++) ASSERT_EQ(got[k], expected[k]) << "format " << f << " colour " << colour;
    }
  }
}

TEST(PixelFormat, ColorToPixelEdgeCases) {
  EXPECT_EQ(ColorToPixel(0xFFFFFF, PIXFMT_RGB16), 0xFFFFu);
  // 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10 packed 5-6-5 give 2 << 11 | 13 << 5 | 10 =
  // 0x11AA; the PC variant holds the same word byte-swapped.
  EXPECT_EQ(ColorToPixel(0x123456, PIXFMT_RGB16), 0x11AAu);
  EXPECT_EQ(ColorToPixel(0x123456, PIXFMT_RGB16PC), 0xAA11u);
  // Format numbers outside the table give 0, not an error.
  EXPECT_EQ(ColorToPixel(0x123456, 13), 0u);
  EXPECT_EQ(ColorToPixel(0x123456, -1), 0u);
  // The top byte of the colour never reaches the pixel, even in a format that has an alpha byte.
  EXPECT_EQ(ColorToPixel(0xFF123456, PIXFMT_ARGB32), 0x00123456u);
  EXPECT_EQ(ColorToPixel(0x123456, PIXFMT_BGRA32), 0x56341200u);
  EXPECT_EQ(ColorToPixel(0x123456, PIXFMT_RGBA32), 0x12345600u);
  EXPECT_EQ(ColorToPixel(0xFFFFFF, PIXFMT_RGB15), 0x7FFFu);
}

TEST(PixelFormat, ReadPixelAnyShiftsFieldsUpWithoutReplicating) {
  uint8_t word[2];
  StoreBE16(word, 0x7FFF);
  uint8_t rgb[3];
  ReadPixelAny(word, PIXFMT_RGB15, rgb);
  // The five one-bits of each field are shifted up by 3 to 0xF8, not filled in to 0xFF; a 6-bit
  // green field reads back as 0xFC.
  EXPECT_EQ(rgb[0], 0xF8);
  EXPECT_EQ(rgb[1], 0xF8);
  EXPECT_EQ(rgb[2], 0xF8);
  StoreBE16(word, 0xFFFF);
  ReadPixelAny(word, PIXFMT_RGB16, rgb);
  EXPECT_EQ(rgb[1], 0xFC);
}

TEST(PixelFormat, ReadAndWritePixelAnyAgreeWithTheReferenceCodec) {
  TestRandom rnd(11);
  for (int32_t f : kAllFormats) {
    for (int i = 0; i < 300; i++) {
      uint32_t v = rnd.Next();
      RefColour c = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
      uint8_t bytes[4];
      RefEncode(f, c, bytes);
      uint8_t rgb[3];
      ReadPixelAny(bytes, f, rgb);
      RefColour q = RefDecode(f, bytes);
      ASSERT_EQ(rgb[0], q.r);
      ASSERT_EQ(rgb[1], q.g);
      ASSERT_EQ(rgb[2], q.b);
      uint8_t written[4] = {0xEE, 0xEE, 0xEE, 0xEE};
      uint8_t in[3] = {c.r, c.g, c.b};
      WritePixelAny(written, f, in);
      RefColour back = RefDecode(f, written);
      // WritePixelAny takes no alpha, so what comes back is the colour with alpha 0, quantised to
      // the format.
      RefColour expected = RefQuantise(f, RefColour{0, c.r, c.g, c.b});
      ASSERT_TRUE(back == expected) << "format " << f;
    }
  }
}

TEST(PixelFormat, UnknownFormatsReadZeroAndWriteNothing) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  uint8_t rgb[3] = {9, 9, 9};
  ReadPixelAny(bytes, 13, rgb);
  EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0);
  uint8_t in[3] = {255, 255, 255};
  WritePixelAny(bytes, 13, in);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[3], 4);
}

TEST(PixelFormat, PixelToColorInvertsColorToPixelOnRealColours) {
  TestRandom rnd(3);
  for (int32_t f : kAllFormats)
    for (int i = 0; i < 200; i++) {
      uint32_t c = RealColor(rnd.Next() & 0xFFFFFF, PixelFormatDepth(f));
      // RealColor keeps the 6-bit green at depth 15 as well, so the low green bits are cleared
      // here to make the colour exact in a 5-5-5 format.
      if (PixelFormatDepth(f) == 15) c &= 0xF8F8F8;
      ASSERT_EQ(PixelToColor(ColorToPixel(c, f), f), c) << "format " << f;
    }
}

TEST(PixelFormat, RealColorByDepth) {
  // Each channel keeps only the bits the depth stores: 5 per channel at 15, and 5-6-5 at 16, where
  // green keeps 0xFC; 24 bits keep every bit.
  EXPECT_EQ(RealColor(0xFFFFFF, 15), 0xF8F8F8u);
  EXPECT_EQ(RealColor(0xFFFFFF, 16), 0xF8FCF8u);
  EXPECT_EQ(RealColor(0x123457, 24), 0x123457u);
}
