// Test bitmaps and the layout-equivalence check.
#include "tests/gfx/support/bitmap_factory.h"

#include <cstdio>

const int32_t kAllFormats[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

static const uint8_t kSentinel = 0xA5;

// Groups formats by precision: 0–3 give 0, 4–7 give 4, 8–9 give 8, and every number above 9 gives
// 10.
int32_t CanonicalFormat(int32_t format) {
  if (format <= 3) return 0;
  if (format <= 7) return 4;
  if (format <= 9) return 8;
  return 10;
}

zvBitmap* MakeTestBitmap(int32_t format, int32_t width, int32_t height) {
  // Padding differs per format and size, so that row strides vary.
  int32_t pad = 1 + (format + width) % 5;
  // The row length asked for is width + pad, with pad between 1 and 5; for format 4 and width 37,
  // pad is 1 + 41 % 5 = 2, so 39 is passed.
  zvBitmap* bm = AllocBitmapRows(width, height, format, width + pad);
  if (!bm) return nullptr;
  for (int32_t y = 0; y < height; y++) {
    uint8_t* row = bm->Planes[0] + (size_t)y * bm->BytesPerRow;
    // Only the bytes past width * BytesPerPixel get the sentinel; the pixel area is left as
    // allocated.
    for (int32_t i = width * bm->BytesPerPixel; i < bm->BytesPerRow; i++) row[i] = kSentinel;
  }
  return bm;
}

zvBitmap* MakeRandomBitmap(int32_t format, int32_t width, int32_t height, uint64_t seed, bool alpha) {
  zvBitmap* bm = MakeTestBitmap(format, width, height);
  // The same seed always yields the same colours, so equal seeds give equal pictures.
  TestRandom rnd(seed);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      uint32_t v = rnd.Next();
      // Each random word fills the four colour fields in order, the first set to 0 when alpha is
      // false.
      RefColour c = {(uint8_t)(alpha ? v >> 24 : 0), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
      SetPixelAt(bm, x, y, c);
    }
  return bm;
}

bool PaddingIntact(const zvBitmap* bm) {
  for (int32_t y = 0; y < bm->Height; y++) {
    const uint8_t* row = bm->Planes[0] + (size_t)y * bm->BytesPerRow;
    for (int32_t i = bm->Width * bm->BytesPerPixel; i < bm->BytesPerRow; i++)
      if (row[i] != kSentinel) return false;
  }
  return true;
}

RefColour PixelAt(const zvBitmap* bm, int32_t x, int32_t y) {
  // Decoding goes through the reference codec rather than the drawing code being tested.
  return RefDecode(bm->Format, BitmapPixel(bm, x, y));
}

void SetPixelAt(zvBitmap* bm, int32_t x, int32_t y, RefColour c) {
  RefEncode(bm->Format, c, BitmapPixel(bm, x, y));
}

zvBitmap* ConvertBitmap(const zvBitmap* bm, int32_t format) {
  // The copy gets fresh sentinel padding for its own format, so PaddingIntact can check it later.
  zvBitmap* out = MakeTestBitmap(format, bm->Width, bm->Height);
  for (int32_t y = 0; y < bm->Height; y++)
    for (int32_t x = 0; x < bm->Width; x++) SetPixelAt(out, x, y, PixelAt(bm, x, y));
  return out;
}

::testing::AssertionResult SamePixels(const zvBitmap* a, const zvBitmap* b) {
  if (a->Width != b->Width || a->Height != b->Height || a->Format != b->Format)
    return ::testing::AssertionFailure() << "different sizes or formats";
  for (int32_t y = 0; y < a->Height; y++)
    for (int32_t x = 0; x < a->Width; x++) {
      const uint8_t* p = BitmapPixel(a, x, y);
      const uint8_t* q = BitmapPixel(b, x, y);
      // Only the bytes of the picture area are compared, and the first differing byte ends the
      // check, with both values shown in hex.
      for (int32_t k = 0; k < a->BytesPerPixel; k++)
        if (p[k] != q[k]) {
          char text[160];
          snprintf(text, sizeof text, "format %d pixel (%d, %d) byte %d: %02x, expected %02x", a->Format, x, y, k,
                   p[k], q[k]);
          return ::testing::AssertionFailure() << text;
        }
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameAsCanonical(int32_t format, const BitmapOp& op, uint64_t seed, int32_t width,
                                           int32_t height) {
  int32_t canonical = CanonicalFormat(format);
  // Start from canonical pictures so that both runs see exactly the same colours.
  zvBitmap* cd = MakeRandomBitmap(canonical, width, height, seed);
  // The source seed is offset by 1000 so that destination and source hold different colours.
  zvBitmap* cs = MakeRandomBitmap(canonical, width, height, seed + 1000);
  zvBitmap* fd = ConvertBitmap(cd, format);
  zvBitmap* fs = ConvertBitmap(cs, format);
  op(cd, cs);
  op(fd, fs);
  zvBitmap* back = ConvertBitmap(fd, canonical);
  ::testing::AssertionResult result = SamePixels(back, cd);
  // Padding is checked only on the tested-format destination, and only when the pixels already
  // matched.
  if (result && !PaddingIntact(fd)) result = ::testing::AssertionFailure() << "row padding changed";
  if (!result) result << " (format " << format << " against " << canonical << ")";
  // All five bitmaps are released whatever the result.
  DisposeBitmap(cd);
  DisposeBitmap(cs);
  DisposeBitmap(fd);
  DisposeBitmap(fs);
  DisposeBitmap(back);
  return result;
}
