/*
 * Checks the size limits on each allocator, the rows and locks of bitmaps in the screen format,
 * bitmaps and planes wrapped around caller memory, and the row lengths of mask, chunky and static
 * mask planes. The screen-format test sets PIXFMT_BGRA32 again at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/argb.h"
#include "gfx/bitmap.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "tests/gfx/support/bitmap_factory.h"

// Each side may be at most 32767 and the area at most 2^28 = 268435456 pixels. 16384 x 16384 is
// exactly the limit, 16384 x 16385 is 16384 over, and 32767 x 32767 fails on area alone. Zero or
// negative sides fail.
TEST(Bitmap, SizesAreCappedPerSideAndInPixels) {
  EXPECT_TRUE(BitmapSizeAllowed(1, 1));
  EXPECT_TRUE(BitmapSizeAllowed(32767, 8192));
  EXPECT_TRUE(BitmapSizeAllowed(16384, 16384));  // exactly 2^28 pixels
  EXPECT_FALSE(BitmapSizeAllowed(16384, 16385));
  EXPECT_FALSE(BitmapSizeAllowed(32768, 1));
  EXPECT_FALSE(BitmapSizeAllowed(1, 32768));
  EXPECT_FALSE(BitmapSizeAllowed(32767, 32767));
  EXPECT_FALSE(BitmapSizeAllowed(0, 10));
  EXPECT_FALSE(BitmapSizeAllowed(10, -1));
  EXPECT_FALSE(BitmapSizeAllowed(INT32_MIN, INT32_MIN));
}

TEST(Bitmap, AllocationsBeyondTheCapFailWithoutAllocating) {
  EXPECT_EQ(AllocBitmap(32767, 32767, PIXFMT_ARGB32), nullptr);
  EXPECT_EQ(AllocBitmap(65536, 65536, PIXFMT_ARGB32), nullptr);
  EXPECT_EQ(AllocScreenBitmap(-5, 10), nullptr);
  EXPECT_EQ(AllocPlanarBitmap(40000, 2, 1), nullptr);
  // 20000 x 20000 is 400000000 pixels, past the area limit.
  EXPECT_EQ(AllocChunkyPlane(20000, 20000, 1), nullptr);
  EXPECT_EQ(AllocMaskPlane(nullptr, 0, 5, 1), nullptr);
  EXPECT_EQ(AllocARGB(32767, 32767), nullptr);
  EXPECT_EQ(AllocBitmap(10, 10, 13), nullptr);
  uint8_t pixels[16] = {0};
  zvBitmap* bm = nullptr;
  // Too wide a bitmap makes ARGBToBitmap return 1000 instead of 0 and leave its output null.
  EXPECT_EQ(ARGBToBitmap(pixels, -1, 40000, 1, &bm, nullptr), 1000);
  EXPECT_EQ(bm, nullptr);
}

TEST(Bitmap, ScreenBitmapsTakeTheScreenFormatWithPaddedRows) {
  for (int32_t f : kAllFormats) {
    SetScreenPixelFormat(f);
    zvBitmap* bm = AllocScreenBitmap(17, 3);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->Format, f);
    EXPECT_EQ(bm->BytesPerPixel, PixelFormatBytes(f));
    zvBitmapLock lock;
    ASSERT_NE(LockBitmapPixels(bm, &lock), 0u);
    EXPECT_EQ(lock.format, f);
    EXPECT_EQ(lock.rowPixels, 32);  // larger than the width
    EXPECT_EQ(lock.height, 3);
    EXPECT_EQ(lock.bytesPerPixel, PixelFormatBytes(f));
    EXPECT_EQ(lock.base, bm->Planes[0]);
    UnlockBitmapPixels(&lock);
    EXPECT_EQ(lock.lockHandle, 0u);
    DisposeBitmap(bm);
    zvBitmap* friendBm = AllocFriendBitmap(5, 5);
    EXPECT_EQ(friendBm->Format, f);
    DisposeBitmap(friendBm);
  }
  SetScreenPixelFormat(13);  // refused
  EXPECT_EQ(ScreenPixelFormat(), PIXFMT_RGBA32);
  SetScreenPixelFormat(PIXFMT_BGRA32);
}

TEST(Bitmap, OnlyPixelBitmapsCanBeLocked) {
  zvBitmapLock lock;
  lock.lockHandle = 99;
  EXPECT_EQ(LockBitmapPixels(nullptr, &lock), 0u);
  // A failed lock still resets lockHandle, here from 99 to 0.
  EXPECT_EQ(lock.lockHandle, 0u);
  zvPlane* mask = AllocMaskPlane(nullptr, 10, 10, 1);
  EXPECT_EQ(LockBitmapPixels(mask, &lock), 0u);
  FreeMaskPlane(mask);
}

TEST(Bitmap, WrapBitmapChecksItsRowLength) {
  uint8_t memory[64];
  // The row length is in bytes. For RGB24 it must be a multiple of 3 and at least 5 * 3 = 15, and
  // 18 bytes gives 6 pixels per row.
  EXPECT_EQ(WrapBitmap(memory, 5, 2, PIXFMT_RGB24, 14), nullptr);  // not a multiple of 3
  EXPECT_EQ(WrapBitmap(memory, 5, 2, PIXFMT_RGB24, 12), nullptr);  // shorter than the width
  EXPECT_EQ(WrapBitmap(nullptr, 5, 2, PIXFMT_RGB24, 15), nullptr);
  zvBitmap* bm = WrapBitmap(memory, 5, 2, PIXFMT_RGB24, 18);
  ASSERT_NE(bm, nullptr);
  zvBitmapLock lock;
  LockBitmapPixels(bm, &lock);
  EXPECT_EQ(lock.rowPixels, 6);
  DisposeBitmap(bm);  // the memory stays the caller's
}

TEST(Plane, MaskRowsAreWholeWordsAndFollowTheModel) {
  zvPlane* m = AllocMaskPlane(nullptr, 17, 3, 1);
  ASSERT_NE(m, nullptr);
  // Mask rows round up to 16-bit words, so 17 bits take 4 bytes. A plane sized from a 40-pixel
  // model takes 6 bytes, with the model's width replacing the 3 that was asked for.
  EXPECT_EQ(m->BytesPerRow, 4);
  EXPECT_EQ(m->Depth, 1);
  EXPECT_EQ(m->Rows, 3);
  FreeMaskPlane(m);
  zvBitmap* model = AllocBitmap(40, 2, PIXFMT_RGB16);
  m = AllocMaskPlane(model, 3, 2, 0);
  EXPECT_EQ(m->Width, 40);
  EXPECT_EQ(m->BytesPerRow, 6);
  for (int i = 0; i < 12; i++) EXPECT_EQ(m->Planes[0][i], 0);
  FreeMaskPlane(m);
  DisposeBitmap(model);
  FreeMaskPlane(nullptr);
  FreePlane(nullptr);
}

TEST(Plane, ChunkyAndWrappedPlanes) {
  zvPlane* p = AllocChunkyPlane(7, 3, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->BytesPerRow, 7);
  EXPECT_EQ(p->Depth, 0);
  EXPECT_EQ(p->Rows, 0);
  FreePlane(p);
  uint8_t* data = (uint8_t*)malloc(32);
  zvPlane* w = WrapPlane(data, 6, 4, 8);
  ASSERT_NE(w, nullptr);
  // A wrapped plane reports Depth 255, where an allocated chunky plane reports 0.
  EXPECT_EQ(w->Depth, 255);
  EXPECT_EQ(w->Planes[0], data);
  EXPECT_EQ(w->BytesPerRow, 8);
  FreePlane(w);  // frees the header only: the data is still ours
  data[31] = 1;
  free(data);
}

TEST(Plane, StaticMaskHeader) {
  uint8_t bits[64] = {0};
  zvBitmap* model = AllocBitmap(33, 2, PIXFMT_RGB24);
  zvPlane* m = MakeStaticMaskBitmap(bits, model, 5, 2);
  EXPECT_EQ(m->Depth, 1);
  EXPECT_EQ(m->BytesPerRow, 6);
  EXPECT_EQ(m->Planes[0], bits);
  // SetStaticMaskBitmap returns the header that MakeStaticMaskBitmap gave, now pointing at the new
  // bits and row length, so both calls share one header.
  zvPlane* same = SetStaticMaskBitmap(bits + 8, 12, 4);
  EXPECT_EQ(same, m);
  EXPECT_EQ(same->BytesPerRow, 12);
  EXPECT_EQ(same->Planes[0], bits + 8);
  DisposeBitmap(model);
}

TEST(Bitmap, FactoryBitmapsHaveOddWidthsAndPaddedRows) {
  for (int32_t f : kAllFormats) {
    zvBitmap* bm = MakeRandomBitmap(f, 13, 5, 1);
    zvBitmapLock lock;
    LockBitmapPixels(bm, &lock);
    EXPECT_GT(lock.rowPixels, 13);
    EXPECT_TRUE(PaddingIntact(bm));
    DisposeBitmap(bm);
  }
}
