// The brush and BGPic lists: reserved numbers, freeing the displayed
// picture, deferred pictures.
#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "player/runtime.h"
#include "objects/support/store_fixture.h"
#include "vm/state.h"

namespace {

using Store = StoreTest;

// Freeing the displayed picture does not remove it. The record is renumbered to ZV_FREED_BGPIC_ID
// and the draw target follows it, so id 1 becomes free again. The picture can still be found under
// the reserved number, but FreeBGPicById refuses that number with ZV_ERR_WRONG_USAGE. Picture 2 is
// not displayed, so it is freed outright.
TEST_F(Store, FreeingTheDisplayedPictureKeepsItUnder44975) {
  zvBGPic* shown = OpenTestDisplay(4, 4, 0x112233);
  MakeBGPic(2, 4, 4, 0);
  EXPECT_EQ(FreeBGPicById(1), 0);
  EXPECT_EQ(shown->id, ZV_FREED_BGPIC_ID);
  EXPECT_EQ(DrawTarget.displayedBGPicId, ZV_FREED_BGPIC_ID);
  EXPECT_EQ(FindBGPic(1), nullptr);
  EXPECT_EQ(FreeBGPicById(1), ZV_ERR_NO_BGPIC);
  EXPECT_EQ(FreeBGPicById(ZV_FREED_BGPIC_ID), ZV_ERR_WRONG_USAGE);
  EXPECT_EQ(FindBGPic(ZV_FREED_BGPIC_ID), shown);
  EXPECT_EQ(FreeBGPicById(2), 0);
  EXPECT_EQ(FindBGPic(2), nullptr);
}

// Adding a picture under the reserved number fails, and the list stays empty.
TEST_F(Store, NoPictureUnder44975) {
  EXPECT_EQ(AddBGPicRecord(ZV_FREED_BGPIC_ID, 2, 2, nullptr, AllocScreenBitmap(2, 2), nullptr, -1, nullptr),
            ZV_ERR_WRONG_USAGE);
  EXPECT_EQ(BGPicList, nullptr);
}

// Each failed lookup or free stores the id it was asked for in vmEngine.ErrorArgNumber, so the
// reported error can name it.
TEST_F(Store, MissesNameTheNumber) {
  MakeBrush(5, 1, 1, 0);
  EXPECT_EQ(FindBrush(6), nullptr);
  EXPECT_EQ(vmEngine.ErrorArgNumber, 6);
  EXPECT_EQ(FreeBrushById(7), ZV_ERR_NO_BRUSH);
  EXPECT_EQ(vmEngine.ErrorArgNumber, 7);
  EXPECT_EQ(FindBGPic(8), nullptr);
  EXPECT_EQ(vmEngine.ErrorArgNumber, 8);
}

// Duplicate ids are accepted. Records are appended, and lookups and frees take the first match, so
// after the 1x1 brush 4 is freed, the 2x2 brush 4 is found.
TEST_F(Store, ListsKeepCreationOrderAndFindTheFirst) {
  MakeBrush(3, 1, 1, 0);
  zvBrush* first = MakeBrush(4, 1, 1, 0);
  MakeBrush(4, 2, 2, 0);
  EXPECT_EQ(BrushList->id, 3);
  EXPECT_EQ(FindBrush(4), first);
  EXPECT_EQ(FreeBrushById(4), 0);
  ASSERT_NE(FindBrush(4), nullptr);
  EXPECT_EQ(FindBrush(4)->width, 2);
}

// ARGB pixels stay a deferred picture until the Realize calls turn them into bitmaps. A key colour
// (0xFF00FF here) yields a mask, while -1 yields none.
TEST_F(Store, DeferredPicturesBecomeBitmapsWithTheirKeyMask) {
  // 3 x 2: the key colour in the middle column.
  uint8_t* argb = AllocARGB(3, 2);
  for (int i = 0; i < 6; i++) SetARGBWord(argb, i, i % 3 == 1 ? 0xFF00FF : 0x00AA00 + i);
  ASSERT_EQ(AddBrushRecord(1, 3, 2, argb, nullptr, 0xFF00FF, nullptr, nullptr), 0);
  uint8_t* pic = AllocARGB(2, 2);
  for (int i = 0; i < 4; i++) SetARGBWord(pic, i, 0x123456);
  ASSERT_EQ(AddBGPicRecord(2, 2, 2, pic, nullptr, nullptr, -1, nullptr), 0);
  ASSERT_EQ(RealizeDeferredBrushes(), 0);
  ASSERT_EQ(RealizeDeferredBGPics(), 0);
  zvBrush* b = FindBrush(1);
  EXPECT_EQ(b->deferredPicture, nullptr);
  ASSERT_NE(b->bitmap, nullptr);
  ASSERT_NE(b->mask, nullptr);
  // Pixel index 5 is x 2, y 1 in a 3-wide picture; it is not the key, so its colour is 0x00AA00 +
  // 5.
  EXPECT_EQ(PixelAt(b->bitmap, 2, 1), 0x00AA05u);
  for (int32_t y = 0; y < 2; y++)
    for (int32_t x = 0; x < 3; x++) EXPECT_EQ(MaskBit(b->mask->Planes[0] + y * b->mask->BytesPerRow, x), x != 1);
  zvBGPic* p = FindBGPic(2);
  EXPECT_EQ(p->mask, nullptr);
  EXPECT_EQ(PixelAt(p->bitmap, 1, 1), 0x123456u);
}

}  // namespace

namespace {

using BGPicScale = StoreTest;

// Down and back up starts from the unscaled picture both times, so nothing
// of the original is lost.
TEST_F(BGPicScale, AlwaysFromTheUnscaledPicture) {
  zvBGPic* p = MakeBGPic(3, 4, 2, 0);
  for (int32_t x = 0; x < 4; x++) FillRectRGB(p->bitmap, x, 0, 1, 2, 0x100000u * (uint32_t)(x + 1));
  // Width 2 with height 1 gives a 2x1 picture, while unscaledWidth stays 4.
  ASSERT_EQ(ScaleBGPicRecord(p, 2, 1, 0), 0);
  EXPECT_EQ(p->width, 2);
  EXPECT_EQ(p->unscaledWidth, 4);
  // KEEPASPRAT takes the height from the unscaled 4x2, so 8 wide gives 4 high. Each unscaled
  // column now spans two pixels, so column x shows colour x / 2 + 1.
  ASSERT_EQ(ScaleBGPicRecord(p, 8, KEEPASPRAT, 0), 0);
  EXPECT_EQ(p->height, 4);
  for (int32_t x = 0; x < 8; x++) EXPECT_EQ(PixelAt(p->bitmap, x, 3), 0x100000u * (uint32_t)(x / 2 + 1)) << x;
  // A zero width and a KEEPASPRAT pair are rejected with their own codes, and the 8-wide size
  // stays.
  EXPECT_EQ(ScaleBGPicRecord(p, 0, 4, 0), 1217);
  EXPECT_EQ(ScaleBGPicRecord(p, KEEPASPRAT, KEEPASPRAT, 0), 1055);
  EXPECT_EQ(p->width, 8);
}

}  // namespace
