/*
 * Checks the image operations (scaling, tinting, mixing, duplicating and key-colour masks) by
 * reading pixels and plane bits back through the test factories and comparing them with positions
 * or colours the test works out itself. The fixture resets the screen pixel format before and
 * after every test, and frees the scale tables that ScaleImage keeps between calls, so no test
 * sees state from another. Planar bitmaps from AllocPlanarBitmap are used to make locking fail,
 * and ConvertBitmap to the same format serves as a snapshot taken before an operation. Outputs are
 * compared either byte for byte or as decoded RefColour values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/image_ops.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"
#include "tests/gfx/support/plane_factory.h"

namespace {

// Tests change the screen format; each starts from the default.
class ImageOps : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenPixelFormat(PIXFMT_BGRA32); }
  // Restoring the format here as well as in SetUp stops a test that changes it from leaking into
  // whatever runs next; freeing the scale tables makes each test build its own.
  void TearDown() override {
    SetScreenPixelFormat(PIXFMT_BGRA32);
    FreeScaleTables();
  }
};

// Compares the raw bytes of one pixel, using a's BytesPerPixel for both, so the two bitmaps must
// share a pixel size for the result to mean anything.
bool SameBytes(const zvBitmap* a, int32_t ax, int32_t ay, const zvBitmap* b, int32_t bx, int32_t by) {
  return memcmp(BitmapPixel(a, ax, ay), BitmapPixel(b, bx, by), (size_t)a->BytesPerPixel) == 0;
}

}  // namespace

TEST_F(ImageOps, ScaleToNothingAllocatesNothing) {
  zvBitmap* src = MakeRandomBitmap(PIXFMT_BGRA32, 4, 4, 1);
  // A non-null value that ScaleImage must not overwrite: if it is still there at the end, no
  // bitmap was made.
  zvBitmap* out = (zvBitmap*)0x1;
  // A zero width or a negative height is accepted with result 0 rather than reported as an error,
  // and nothing is allocated.
  EXPECT_EQ(ScaleImage({.source = src, .sourceWidth = 4, .sourceHeight = 4, .destWidth = 0, .destHeight = 5,
                        .outBitmap = &out}), 0);
  EXPECT_EQ(ScaleImage({.source = src, .sourceWidth = 4, .sourceHeight = 4, .destWidth = 5, .destHeight = -1,
                        .outBitmap = &out}), 0);
  EXPECT_EQ(out, (zvBitmap*)0x1);
  DisposeBitmap(src);
}

TEST_F(ImageOps, ScaleIntoANewImageWithMaskAndAlphaFromASourceRectangle) {
  for (int32_t f : {PIXFMT_RGB15, PIXFMT_BGR24, PIXFMT_ARGB32}) {
    // The new output bitmap takes the screen format, which is why the check on out->Format below
    // can expect f.
    SetScreenPixelFormat(f);
    zvBitmap* src = MakeRandomBitmap(f, 30, 20, 2);
    zvPlane* mask = RandomMask(30, 20, 3);
    zvPlane* alpha = RandomAlpha(30, 20, 4);
    zvBitmap* out = nullptr;
    zvPlane* outMask = nullptr;
    zvPlane* outAlpha = nullptr;
    // Twice the size of the rectangle at (5, 3), without smoothing: every
    // destination pixel (j, i) shows source (5 + j / 2, 3 + i / 2).
    ASSERT_EQ(ScaleImage({.source = src, .sourceMask = mask, .sx = 5, .sy = 3, .sourceWidth = 9, .sourceHeight = 6,
                          .destWidth = 18, .destHeight = 12, .outBitmap = &out, .outMask = &outMask,
                          .outAlpha = &outAlpha}), 0);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(outMask, nullptr);
    // No source alpha was given, so no alpha plane comes back even though a place for one was
    // passed.
    EXPECT_EQ(outAlpha, nullptr);
    EXPECT_EQ(out->Format, f);
    for (int32_t i = 0; i < 12; i++)
      for (int32_t j = 0; j < 18; j++) {
        // Worked corner: j = 17, i = 11 reads source (13, 8), the last column (5 + 8) and last row
        // (3 + 5) of the 9 x 6 rectangle, so the whole rectangle and nothing outside it is used.
        ASSERT_TRUE(SameBytes(out, j, i, src, 5 + j / 2, 3 + i / 2));
        ASSERT_EQ(MaskBitAt(outMask, j, i), MaskBitAt(mask, 5 + j / 2, 3 + i / 2)) << j << "," << i;
      }
    DisposeBitmap(out);
    FreeMaskPlane(outMask);
    out = nullptr;
    // Second pass with an alpha plane instead of a mask; the plane's own row stride is passed so
    // its rows are read where they really start.
    ASSERT_EQ(ScaleImage({.source = src, .sourceAlpha = alpha, .sx = 5, .sy = 3, .sourceWidth = 9,
                          .sourceHeight = 6, .destWidth = 18, .destHeight = 12,
                          .sourceAlphaBytesPerRow = alpha->BytesPerRow, .outBitmap = &out, .outMask = &outMask,
                          .outAlpha = &outAlpha}),
              0);
    ASSERT_NE(outAlpha, nullptr);
    for (int32_t i = 0; i < 12; i++)
      for (int32_t j = 0; j < 18; j++) ASSERT_EQ(PlaneByteAt(outAlpha, j, i), PlaneByteAt(alpha, 5 + j / 2, 3 + i / 2));
    DisposeBitmap(out);
    FreePlane(outAlpha);
    FreeMaskPlane(mask);
    FreePlane(alpha);
    DisposeBitmap(src);
  }
}

TEST_F(ImageOps, ScaleIntoAGivenBitmapMakesNoPlanesAndStaysInside) {
  zvBitmap* src = MakeRandomBitmap(PIXFMT_BGRA32, 8, 8, 5);
  zvPlane* mask = RandomMask(8, 8, 6);
  // The destination is only 10 x 5, so most of the 16 x 16 scaled image falls outside it.
  zvBitmap* dst = MakeTestBitmap(PIXFMT_BGRA32, 10, 5);
  zvPlane* outMask = nullptr;
  // Twice the size, larger than the destination: only what fits is written.
  EXPECT_EQ(ScaleImage({.source = src, .sourceMask = mask, .destination = dst, .sourceWidth = 8, .sourceHeight = 8,
                        .destWidth = 16, .destHeight = 16, .smooth = 1, .outMask = &outMask}), 0);
  EXPECT_EQ(outMask, nullptr);
  // Clipped writes leave the bytes past each row's last pixel untouched.
  EXPECT_TRUE(PaddingIntact(dst));
  // A source in another format is converted on the way.
  zvBitmap* src24 = ConvertBitmap(src, PIXFMT_RGB24);
  zvBitmap* dst2 = MakeTestBitmap(PIXFMT_BGRA32, 10, 5);
  EXPECT_EQ(ScaleImage({.source = src24, .destination = dst2, .sourceWidth = 8, .sourceHeight = 8, .destWidth = 16,
                        .destHeight = 16}), 0);
  // Scaling src again without smoothing overwrites the smoothed result, so dst and dst2 both hold
  // the plain scaling and can be compared.
  EXPECT_EQ(ScaleImage({.source = src, .destination = dst, .sourceWidth = 8, .sourceHeight = 8, .destWidth = 16,
                        .destHeight = 16}), 0);
  for (int32_t i = 0; i < 5; i++)
    for (int32_t j = 0; j < 10; j++) {
      RefColour a = PixelAt(dst2, j, i), b = PixelAt(dst, j, i);
      // The alpha byte is cleared on both sides because the RGB24 source carries no alpha to copy.
      a.a = b.a = 0;
      ASSERT_EQ(a, b);
    }
  DisposeBitmap(src);
  DisposeBitmap(src24);
  DisposeBitmap(dst);
  DisposeBitmap(dst2);
  FreeMaskPlane(mask);
}

TEST_F(ImageOps, ScaleReportsLockFailuresAndKeepsItsTablesUsable) {
  // A planar bitmap cannot be locked for direct pixel access, so it is used here to make
  // ScaleImage fail either as source or as destination.
  zvBitmap* planar = AllocPlanarBitmap(4, 4, 2);
  zvBitmap* src = MakeRandomBitmap(PIXFMT_BGRA32, 4, 4, 1);
  zvBitmap* out = nullptr;
  EXPECT_EQ(ScaleImage({.source = planar, .sourceWidth = 4, .sourceHeight = 4, .destWidth = 8, .destHeight = 8,
                        .outBitmap = &out}),
            ZV_ERR_LOCK_BITMAP);
  // A failed scale leaves the output pointer null.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ScaleImage({.source = src, .destination = planar, .sourceWidth = 4, .sourceHeight = 4, .destWidth = 8,
                        .destHeight = 8}),
            ZV_ERR_LOCK_BITMAP);
  // A size no bitmap can have fails without keeping a table of that size.
  EXPECT_EQ(ScaleImage({.source = src, .sourceWidth = 4, .sourceHeight = 4, .destWidth = 40000, .destHeight = 2,
                        .outBitmap = &out}),
            ZV_ERR_OUT_OF_MEMORY);
  // After the failure the same calls still work: a 4 x 4 to 4 x 4 scale copies the source exactly.
  ASSERT_EQ(ScaleImage({.source = src, .sourceWidth = 4, .sourceHeight = 4, .destWidth = 4, .destHeight = 4,
                        .outBitmap = &out}), 0);
  EXPECT_TRUE(SamePixels(out, src));
  DisposeBitmap(out);
  DisposeBitmap(src);
  DisposeBitmap(planar);
}

TEST_F(ImageOps, TintAtLevelsZeroAndFull) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeTestBitmap(f, 5, 3);
    FillRectRGB(bm, 0, 0, 5, 3, 0x00FF80);
    zvBitmap* before = ConvertBitmap(bm, f);
    // Level 0 leaves every pixel as it was.
    EXPECT_EQ(TintImage(bm, 0, 0, 5, 3, 0xFF0000, 0), 0);
    EXPECT_TRUE(SamePixels(bm, before));
    // The 10 x 10 rectangle at (1, 1) is cut to the bitmap, so (4, 2), the bottom-right pixel, is
    // tinted while (0, 0) outside the rectangle is not.
    EXPECT_EQ(TintImage(bm, 1, 1, 10, 10, 0xFF0000, 255), 0);
    // The expected colour is the untinted pixel moved the full 255 toward pure red, with f's
    // quantisation.
    RefColour want = RefMove(f, PixelAt(before, 1, 1), RefColour{0, 255, 0, 0}, 255);
    EXPECT_EQ(PixelAt(bm, 4, 2), want);
    EXPECT_EQ(PixelAt(bm, 0, 0), PixelAt(before, 0, 0));
    if (RefBytes(f) != 2) {
      EXPECT_EQ(want, (RefColour{0, 254, 0, 0}));  // red one step short of 255
    }
    EXPECT_TRUE(PaddingIntact(bm));
    DisposeBitmap(bm);
    DisposeBitmap(before);
  }
  zvBitmap* planar = AllocPlanarBitmap(4, 4, 1);
  EXPECT_EQ(TintImage(planar, 0, 0, 4, 4, 0, 100), ZV_ERR_LOCK_BITMAP);
  DisposeBitmap(planar);
}

TEST_F(ImageOps, MixAtFullLevelCopiesTheSourceInsideTheMask) {
  for (int32_t f : kAllFormats) {
    zvBitmap* src = MakeRandomBitmap(f, 12, 6, 1, false);
    zvBitmap* dst = MakeRandomBitmap(f, 12, 6, 2, false);
    zvBitmap* before = ConvertBitmap(dst, f);
    zvPlane* mask = RandomMask(12, 6, 3);
    // Destination (x, y) inside the 8 x 5 area at (3, 1) takes source (x - 3 + 2, y - 1 + 0) = (x
    // - 1, y - 1), and the mask is read at that source position.
    EXPECT_EQ(MixImage({.destination = dst, .source = src, .sourceMask = mask, .dx = 3, .dy = 1, .sx = 2,
                        .width = 8, .height = 5, .level = 255}), 0);
    for (int32_t y = 0; y < 6; y++)
      for (int32_t x = 0; x < 12; x++) {
        // Outside the area, or where the mask bit is clear, the destination must match its
        // snapshot byte for byte.
        bool inside = x >= 3 && x < 11 && y >= 1 && y < 6 && MaskBitAt(mask, x - 1, y - 1);
        if (inside) ASSERT_EQ(PixelAt(dst, x, y), PixelAt(src, x - 1, y - 1)) << x << "," << y;
        else ASSERT_TRUE(SameBytes(dst, x, y, before, x, y)) << x << "," << y;
      }
    DisposeBitmap(src);
    DisposeBitmap(dst);
    DisposeBitmap(before);
    FreeMaskPlane(mask);
  }
}

TEST_F(ImageOps, MixThroughAlphaScalesTheAlphaByTheLevel) {
  zvBitmap* src = MakeRandomBitmap(PIXFMT_RGB24, 7, 5, 1);
  zvBitmap* dst = MakeRandomBitmap(PIXFMT_RGB24, 7, 5, 2);
  zvBitmap* expected = ConvertBitmap(dst, PIXFMT_RGB24);
  zvPlane* alpha = RandomAlpha(7, 5, 3);
  zvPlane* scaled = AllocChunkyPlane(7, 5, 1);
  // The expected result is built by hand: the alpha plane scaled by the level 100, then a blit
  // from source (1, 1) to (0, 0) through that scaled plane.
  ScaleAlphaPlane(alpha->Planes[0], scaled->Planes[0], 100, 7, 5);
  BltAlphaBitMap(src, 1, 1, expected, 0, 0, 6, 4, scaled);
  EXPECT_EQ(MixImage({.destination = dst, .source = src, .sx = 1, .sy = 1, .width = 6, .height = 4, .level = 100,
                      .sourceAlpha = alpha, .alphaWidth = 7, .alphaHeight = 5}), 0);
  EXPECT_TRUE(SamePixels(dst, expected));
  DisposeBitmap(src);
  DisposeBitmap(dst);
  DisposeBitmap(expected);
  FreePlane(alpha);
  FreePlane(scaled);
}

TEST_F(ImageOps, MixReportsALockFailureInBothPaths) {
  zvBitmap* planar = AllocPlanarBitmap(4, 4, 1);
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_RGB16, 4, 4, 1);
  zvBitmap* before = ConvertBitmap(bm, PIXFMT_RGB16);
  zvPlane* alpha = RandomAlpha(4, 4, 2);
  // Each of the four calls puts the planar bitmap on one side, first without and then with an
  // alpha plane, so both blending paths must report the lock failure.
  EXPECT_EQ(MixImage({.destination = planar, .source = bm, .width = 4, .height = 4,
                      .level = 128}), ZV_ERR_LOCK_BITMAP);
  EXPECT_EQ(MixImage({.destination = bm, .source = planar, .width = 4, .height = 4,
                      .level = 128}), ZV_ERR_LOCK_BITMAP);
  EXPECT_EQ(MixImage({.destination = planar, .source = bm, .width = 4, .height = 4, .level = 128,
                      .sourceAlpha = alpha, .alphaWidth = 4, .alphaHeight = 4}), ZV_ERR_LOCK_BITMAP);
  EXPECT_EQ(MixImage({.destination = bm, .source = planar, .width = 4, .height = 4, .level = 128,
                      .sourceAlpha = alpha, .alphaWidth = 4, .alphaHeight = 4}), ZV_ERR_LOCK_BITMAP);
  // None of the failed calls changed the lockable bitmap.
  EXPECT_TRUE(SamePixels(bm, before));
  DisposeBitmap(planar);
  DisposeBitmap(bm);
  DisposeBitmap(before);
  FreePlane(alpha);
}

TEST_F(ImageOps, DuplicateCopiesPixelsAndPlanes) {
  SetScreenPixelFormat(PIXFMT_RGB16PC);
  zvBitmap* bm = MakeRandomBitmap(PIXFMT_RGB16PC, 9, 4, 1);
  zvPlane* mask = RandomMask(9, 4, 2);
  zvPlane* alpha = RandomAlpha(9, 4, 3);
  zvBitmap* copy = nullptr;
  zvPlane* maskCopy = nullptr;
  zvPlane* alphaCopy = nullptr;
  // Copies the pixels together with the mask and alpha planes, each into storage of its own.
  ASSERT_EQ(DuplicateImage(bm, mask, alpha, 9, 4, &copy, &maskCopy, &alphaCopy), 0);
  EXPECT_TRUE(SamePixels(copy, bm));
  // The mask is compared over whole rows (BytesPerRow times the 4 rows), padding included.
  EXPECT_EQ(memcmp(maskCopy->Planes[0], mask->Planes[0], (size_t)mask->BytesPerRow * 4), 0);
  // 36 bytes is 9 x 4 pixels at one alpha byte each.
  EXPECT_EQ(memcmp(alphaCopy->Planes[0], alpha->Planes[0], 36), 0);
  // Same contents but a different buffer, so the copy is not sharing the original's plane.
  EXPECT_NE(alphaCopy->Planes[0], alpha->Planes[0]);
  DisposeBitmap(copy);
  FreeMaskPlane(maskCopy);
  FreePlane(alphaCopy);
  copy = nullptr;
  // With no mask or alpha given, only the pixels are copied and the plane pointers are not
  // checked.
  ASSERT_EQ(DuplicateImage(bm, nullptr, nullptr, 9, 4, &copy, &maskCopy, &alphaCopy), 0);
  EXPECT_TRUE(SamePixels(copy, bm));
  DisposeBitmap(copy);
  // A zero width cannot be duplicated and is reported as out of memory.
  EXPECT_EQ(DuplicateImage(bm, nullptr, nullptr, 0, 4, &copy, nullptr, nullptr), ZV_ERR_OUT_OF_MEMORY);
  DisposeBitmap(bm);
  FreeMaskPlane(mask);
  FreePlane(alpha);
}

TEST_F(ImageOps, MaskFromKeyColour) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeTestBitmap(f, 11, 3);
    FillRectRGB(bm, 0, 0, 11, 3, 0x112233);
    // Two pixels differ from the key colour: one white and one black.
    PlotPixel(bm, 4, 1, 0xFFFFFF, 0);
    PlotPixel(bm, 10, 2, 0x000000, 0);
    zvPlane* mask = CreateMaskFromKeyColor(bm, 11, 3, 0x112233);
    ASSERT_NE(mask, nullptr);
    for (int32_t y = 0; y < 3; y++)
      for (int32_t x = 0; x < 11; x++)
        EXPECT_EQ(MaskBitAt(mask, x, y), (x == 4 && y == 1) || (x == 10 && y == 2)) << f << ": " << x << "," << y;
    FreeMaskPlane(mask);
    DisposeBitmap(bm);
  }
  // 32-bit pixels compare whole words: an alpha byte keeps every pixel visible.
  zvBitmap* bm = MakeTestBitmap(PIXFMT_ARGB32, 3, 1);
  // The colour channels equal the key but the alpha byte is 0xFF.
  for (int32_t x = 0; x < 3; x++) SetPixelAt(bm, x, 0, RefColour{0xFF, 0x11, 0x22, 0x33});
  zvPlane* mask = CreateMaskFromKeyColor(bm, 3, 1, 0x112233);
  for (int32_t x = 0; x < 3; x++) EXPECT_TRUE(MaskBitAt(mask, x, 0));
  FreeMaskPlane(mask);
  DisposeBitmap(bm);
  zvBitmap* planar = AllocPlanarBitmap(4, 4, 1);
  // A planar bitmap cannot be locked, so no mask is made.
  EXPECT_EQ(CreateMaskFromKeyColor(planar, 4, 4, 0), nullptr);
  DisposeBitmap(planar);
}
