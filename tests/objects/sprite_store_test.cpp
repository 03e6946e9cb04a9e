// The sprite store on a small display in memory: placing, moving, frame
// stepping, what each change redraws, removal with and without keeping the
// picture, linked sprites, clip regions, and sprites staying on top of
// drawings under them.
#include <gtest/gtest.h>

#include <functional>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "objects/support/store_fixture.h"

namespace {

const uint32_t kBack = 0x202020, kMarker = 0x00FF00, kDrawn = 0x0000C0;
const uint32_t kFrameColour[] = {0xC00000, 0xD0D000, 0x00A0A0};

class SpriteStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    display = OpenTestWindow(40, 24, kBack);
  }
  void TearDown() override {
    FreeAllSprites();
    StoreTest::TearDown();
  }
  // A sprite of frames of the size, frame k filled with kFrameColour[k]; a
  // mask that leaves the left column transparent when masked.
  static zvSprite* MakeSprite(int32_t id, int32_t width, int32_t height, int32_t frames, bool masked) {
    zvSprite* s = NewSprite(id, width, height, frames, -1);
    for (int32_t f = 0; f < frames; f++) {
      s->frameBitmaps[f] = AllocScreenBitmap(width, height);
      FillRectRGB(s->frameBitmaps[f], 0, 0, width, height, kFrameColour[f % 3]);
      if (!masked) continue;
      zvPlane* m = AllocMaskPlane(s->frameBitmaps[f], width, height, 1);
      for (int32_t y = 0; y < height; y++)
        for (int32_t x = 1; x < width; x++) SetMaskBit(m->Planes[0] + (size_t)y * m->BytesPerRow, x, true);
      s->frameMasks[f] = m;
    }
    LinkSprite(s);
    return s;
  }
  // Every pixel of the window is colour(x, y).
  void ExpectWindow(std::function<uint32_t(int32_t, int32_t)> colour) {
    for (int32_t y = 0; y < window->Height; y++)
      for (int32_t x = 0; x < window->Width; x++)
        ASSERT_EQ(PixelAt(window, x, y), colour(x, y)) << "at " << x << "," << y;
  }
  // Marks the whole window so that redrawn pixels show.
  void MarkWindow() { FillRectRGB(window, 0, 0, 40, 24, kMarker); }
  static bool In(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
  }
  zvBGPic* display = nullptr;
};

TEST_F(SpriteStoreTest, ShowingDrawsTheMaskedFrameAndNothingElse) {
  MakeSprite(1, 6, 4, 2, true);
  MarkWindow();
  ASSERT_EQ(PlaceSprite(1, 10, 5, 0), 0);
  ExpectWindow([&](int32_t x, int32_t y) {
    if (!In(x, y, 10, 5, 6, 4)) return kMarker;
    return x == 10 ? kBack : kFrameColour[0];
  });
  zvSpriteInstance* inst = FindSpriteInstance(1);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->frame, 1);
  EXPECT_EQ(inst->mask, FindSprite(1)->frameMasks[0]);
  // The display's picture without sprites stays as it was.
  EXPECT_EQ(PixelAt(DisplayBackStore, 12, 6), kBack);
}

TEST_F(SpriteStoreTest, FrameZeroStepsThroughTheFramesRedrawingOnlyTheSprite) {
  MakeSprite(1, 6, 4, 3, false);
  ASSERT_EQ(PlaceSprite(1, 10, 10, 0), 0);
  for (int32_t step = 1; step <= 3; step++) {
    MarkWindow();
    uint64_t before = RedrawRectCount;
    ASSERT_EQ(PlaceSprite(1, 10, 10, 0), 0);
    EXPECT_EQ(RedrawRectCount - before, 1u);
    int32_t frame = step % 3 + 1;  // 2, 3, then back to 1
    EXPECT_EQ(FindSpriteInstance(1)->frame, frame);
    ExpectWindow([&](int32_t x, int32_t y) { return In(x, y, 10, 10, 6, 4) ? kFrameColour[frame - 1] : kMarker; });
  }
}

TEST_F(SpriteStoreTest, UnchangedPlaceDoesNothing) {
  MakeSprite(1, 6, 4, 2, false);
  ASSERT_EQ(PlaceSprite(1, 3, 3, 2), 0);
  uint64_t before = RedrawRectCount;
  EXPECT_EQ(PlaceSprite(1, 3, 3, 2), 0);
  EXPECT_EQ(RedrawRectCount, before);
}

TEST_F(SpriteStoreTest, MovesRedrawTheUnionOrBothRectanglesApart) {
  MakeSprite(1, 6, 4, 1, false);
  ASSERT_EQ(PlaceSprite(1, 2, 2, 1), 0);

  // A short move: one redraw of the union, the old place shows the background.
  MarkWindow();
  uint64_t before = RedrawRectCount;
  ASSERT_EQ(PlaceSprite(1, 5, 3, 1), 0);
  EXPECT_EQ(RedrawRectCount - before, 1u);
  ExpectWindow([&](int32_t x, int32_t y) {
    if (In(x, y, 5, 3, 6, 4)) return kFrameColour[0];
    return In(x, y, 2, 2, 9, 5) ? kBack : kMarker;
  });

  // A far move: the old and the new rectangle, and nothing between them.
  MarkWindow();
  before = RedrawRectCount;
  ASSERT_EQ(PlaceSprite(1, 30, 18, 1), 0);
  EXPECT_EQ(RedrawRectCount - before, 2u);
  ExpectWindow([&](int32_t x, int32_t y) {
    if (In(x, y, 30, 18, 6, 4)) return kFrameColour[0];
    return In(x, y, 5, 3, 6, 4) ? kBack : kMarker;
  });
}

TEST_F(SpriteStoreTest, PlaceRefusesMissingSpritesAndFramesOutOfRange) {
  MakeSprite(1, 4, 4, 2, false);
  EXPECT_EQ(PlaceSprite(2, 0, 0, 0), ZV_ERR_NO_SPRITE);
  EXPECT_EQ(PlaceSprite(1, 0, 0, 3), ZV_ERR_FRAME_RANGE);
  EXPECT_EQ(PlaceSprite(1, 0, 0, -1), ZV_ERR_FRAME_RANGE);
  EXPECT_EQ(display->sprites, nullptr);
}

TEST_F(SpriteStoreTest, PartlyOutsideAndFarOutsideAreCutToTheDisplay) {
  MakeSprite(1, 6, 4, 1, false);
  ASSERT_EQ(PlaceSprite(1, -3, 22, 1), 0);
  ExpectWindow([&](int32_t x, int32_t y) { return In(x, y, -3, 22, 6, 4) ? kFrameColour[0] : kBack; });
  ASSERT_EQ(PlaceSprite(1, 2000000000, -2000000000, 1), 0);
  ExpectWindow([](int32_t, int32_t) { return kBack; });
}

TEST_F(SpriteStoreTest, LaterSpritesAreDrawnOverEarlierOnes) {
  MakeSprite(1, 6, 4, 1, false);
  zvSprite* second = MakeSprite(2, 6, 4, 2, false);
  ASSERT_EQ(PlaceSprite(1, 4, 4, 1), 0);
  ASSERT_EQ(PlaceSprite(2, 7, 4, 2), 0);
  (void)second;
  // Moving the lower sprite keeps the upper one on top.
  ASSERT_EQ(PlaceSprite(1, 5, 4, 1), 0);
  ExpectWindow([&](int32_t x, int32_t y) {
    if (In(x, y, 7, 4, 6, 4)) return kFrameColour[1];
    return In(x, y, 5, 4, 6, 4) ? kFrameColour[0] : kBack;
  });
}

// Drawing under a shown sprite leaves it visible, through the back store
// or straight to the window; a drawing elsewhere causes no redraw.
TEST_F(SpriteStoreTest, DrawingsUnderASpriteKeepItOnTop) {
  MakeSprite(1, 6, 4, 1, true);
  ASSERT_EQ(PlaceSprite(1, 10, 10, 1), 0);
  zvBrush* b = MakeBrush(5, 20, 8, kDrawn);
  for (int32_t flags : {BLIT_BACKSTORE | BLIT_LAYERREDRAW, 0}) {
    SCOPED_TRACE(flags);
    FillRectRGB(window, 0, 0, 40, 24, kBack);
    BlitRect({.source = b->bitmap, .area = {.dx = 4, .dy = 8, .width = 20, .height = 8, .sourceWidth = 20,
              .sourceHeight = 8, .destWidth = 40, .destHeight = 24}, .flags = flags});
    ExpectWindow([&](int32_t x, int32_t y) {
      if (In(x, y, 11, 10, 5, 4)) return kFrameColour[0];
      return In(x, y, 4, 8, 20, 8) ? kDrawn : kBack;
    });
  }
  // The back store holds the drawing, not the sprite.
  EXPECT_EQ(PixelAt(DisplayBackStore, 12, 11), kDrawn);
  uint64_t before = RedrawRectCount;
  BlitRect({.source = b->bitmap, .area = {.dx = 30, .width = 4, .height = 4, .sourceWidth = 20, .sourceHeight = 8,
            .destWidth = 40, .destHeight = 24}, .flags = BLIT_BACKSTORE});
  EXPECT_EQ(RedrawRectCount, before);
}

TEST_F(SpriteStoreTest, RemovingAllKeepsOrRestoresThePicture) {
  MakeSprite(1, 6, 4, 1, false);
  MakeSprite(2, 6, 4, 2, false);
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    DisposeBitmap(DisplayBackStore);
    DisplayBackStore = AllocScreenBitmap(40, 24);
    FillRectRGB(DisplayBackStore, 0, 0, 40, 24, kBack);
    FillRectRGB(window, 0, 0, 40, 24, kBack);
    ASSERT_EQ(PlaceSprite(1, 1, 1, 1), 0);
    ASSERT_EQ(PlaceSprite(2, 20, 10, 2), 0);
    RemoveAllSpriteInstances(keep);
    EXPECT_EQ(display->sprites, nullptr);
    EXPECT_EQ(FindSpriteInstance(1), nullptr);
    auto expected = [&](int32_t x, int32_t y) {
      if (keep && In(x, y, 1, 1, 6, 4)) return kFrameColour[0];
      if (keep && In(x, y, 20, 10, 6, 4)) return kFrameColour[1];
      return kBack;
    };
    ExpectWindow(expected);
    // Kept pixels are part of the display's picture from now on.
    RefreshRect(display, nullptr, 0, 0, 40, 24);
    ExpectWindow(expected);
  }
}

TEST_F(SpriteStoreTest, RemoveOneRestoresItsRectangle) {
  MakeSprite(1, 6, 4, 1, false);
  ASSERT_EQ(PlaceSprite(1, 8, 8, 1), 0);
  EXPECT_EQ(RemoveSpriteInstance(1), 0);
  ExpectWindow([](int32_t, int32_t) { return kBack; });
  EXPECT_EQ(RemoveSpriteInstance(1), ZV_ERR_SPRITE_NOT_SHOWN);
}

TEST_F(SpriteStoreTest, FreeingARootFreesTheSpritesLinkedToIt) {
  zvSprite* root = MakeSprite(1, 6, 4, 2, false);
  for (int32_t id : {2, 3}) {
    zvSprite* l = NewSprite(id, 6, 4, 2, -1);
    l->linkedSource = root;
    for (int32_t f = 0; f < 2; f++) l->frameBitmaps[f] = root->frameBitmaps[f];
    LinkSprite(l);
  }
  MakeSprite(4, 6, 4, 1, false);
  ASSERT_EQ(PlaceSprite(3, 30, 2, 2), 0);
  EXPECT_TRUE(SpriteIsShared(root));
  // A linked sprite goes alone; the root keeps its frames.
  ASSERT_EQ(FreeSpriteById(2), 0);
  EXPECT_NE(FindSprite(1), nullptr);
  ASSERT_EQ(FreeSpriteById(1), 0);
  EXPECT_EQ(FindSprite(3), nullptr);
  EXPECT_NE(FindSprite(4), nullptr);
  EXPECT_EQ(display->sprites, nullptr);
  ExpectWindow([](int32_t, int32_t) { return kBack; });
  EXPECT_EQ(FreeSpriteById(1), ZV_ERR_NO_SPRITE);
}

TEST_F(SpriteStoreTest, AClipRegionBoundsTheSpriteUntilItIsFreed) {
  MakeSprite(1, 6, 4, 1, false);
  ASSERT_EQ(CreateClipRegionRecord(7, ZV_REGION_BOX, 0, 0, 12, 24, 0), 0);
  CurrentTarget->clipRegion = FindClipRegion(7);
  ASSERT_EQ(PlaceSprite(1, 9, 2, 1), 0);
  ExpectWindow([&](int32_t x, int32_t y) { return In(x, y, 9, 2, 3, 4) ? kFrameColour[0] : kBack; });
  // The region stays with the instance when the target's region goes.
  CurrentTarget->clipRegion = nullptr;
  ASSERT_EQ(PlaceSprite(1, 8, 2, 1), 0);
  ExpectWindow([&](int32_t x, int32_t y) { return In(x, y, 8, 2, 4, 4) ? kFrameColour[0] : kBack; });
  ASSERT_EQ(RemoveClipRegion(7), 0);
  EXPECT_EQ(FindSpriteInstance(1)->clipRegion, nullptr);
  ExpectWindow([&](int32_t x, int32_t y) { return In(x, y, 8, 2, 6, 4) ? kFrameColour[0] : kBack; });
}

TEST_F(SpriteStoreTest, FreeingOrReplacingThePictureDropsItsInstances) {
  MakeSprite(1, 6, 4, 1, false);
  zvBGPic* other = MakeBGPic(2, 40, 24, kBack);
  CurrentTarget = other;
  ASSERT_EQ(PlaceSprite(1, 0, 0, 1), 0);
  ASSERT_NE(other->sprites, nullptr);
  CurrentTarget = display;
  // Freeing the sprite takes it off pictures that are not displayed too.
  ASSERT_EQ(FreeSpriteById(1), 0);
  EXPECT_EQ(other->sprites, nullptr);
  MakeSprite(1, 6, 4, 1, false);
  CurrentTarget = other;
  ASSERT_EQ(PlaceSprite(1, 0, 0, 1), 0);
  CurrentTarget = display;
  EXPECT_EQ(FreeBGPicById(2), 0);  // under the sanitizers: no leak
}

// Moves recompose only their rectangles; the window must then hold exactly
// what a full recomposition of the picture gives, with masks, alpha and a
// shaped region among overlapping sprites.
TEST_F(SpriteStoreTest, StepwiseRefreshesMatchAWholeRecomposition) {
  FillRectRGB(DisplayBackStore, 0, 0, 40, 24, 0x103050);
  for (int32_t x = 0; x < 40; x += 3) FillRectRGB(DisplayBackStore, x, 0, 1, 24, 0x905010);
  RefreshRect(display, nullptr, 0, 0, 40, 24);
  MakeSprite(1, 9, 7, 2, true);
  zvSprite* translucent = MakeSprite(2, 8, 8, 1, false);
  translucent->frameAlphas[0] = AllocChunkyPlane(8, 8, 1);
  for (int32_t i = 0; i < 64; i++) translucent->frameAlphas[0]->Planes[0][i] = (uint8_t)(i * 4);
  MakeSprite(3, 5, 5, 3, true);
  zvBrush* shape = MakeBrush(9, 40, 24, 0);
  shape->mask = MakeMask(shape, [](int32_t x, int32_t y) { return (x + y) % 3 != 0; });
  ASSERT_EQ(CreateClipRegionRecord(4, ZV_REGION_SHAPE, 0, 0, 0, 0, 9), 0);
  for (int32_t step = 0; step < 12; step++) {
    CurrentTarget->clipRegion = step == 2 ? FindClipRegion(4) : nullptr;  // the first show of 3
    ASSERT_EQ(PlaceSprite(1 + step % 3, (step * 7) % 33, (step * 5) % 19, 0), 0);
  }
  CurrentTarget->clipRegion = nullptr;
  zvBitmap* stepwise = AllocScreenBitmap(40, 24);
  BlitBitmap(window, 0, 0, stepwise, 0, 0, 40, 24);
  RefreshRect(display, nullptr, 0, 0, 40, 24);
  for (int32_t y = 0; y < 24; y++)
    for (int32_t x = 0; x < 40; x++) ASSERT_EQ(PixelAt(window, x, y), PixelAt(stepwise, x, y)) << x << "," << y;
  DisposeBitmap(stepwise);
}

TEST_F(SpriteStoreTest, DeferredFramesBecomeBitmapsWithTheKeyColour) {
  zvSprite* s = NewSprite(1, 4, 2, 2, 0x123456);
  for (int32_t f = 0; f < 2; f++) {
    s->framePictures[f] = AllocARGB(4, 2);
    for (int32_t i = 0; i < 8; i++) SetARGBWord(s->framePictures[f], i, i == 0 ? 0x00123456u : 0xFF000000u | kFrameColour[f]);
  }
  LinkSprite(s);
  zvSprite* linked = NewSprite(2, 4, 2, 2, -1);
  linked->linkedSource = s;
  for (int32_t f = 0; f < 2; f++) linked->framePictures[f] = s->framePictures[f];
  LinkSprite(linked);
  ASSERT_EQ(RealizeDeferredSprites(), 0);
  for (int32_t f = 0; f < 2; f++) {
    EXPECT_EQ(linked->framePictures[f], nullptr);  // freed with the root's
    EXPECT_EQ(linked->frameBitmaps[f], s->frameBitmaps[f]);
    EXPECT_EQ(linked->frameMasks[f], s->frameMasks[f]);
  }
  for (int32_t f = 0; f < 2; f++) {
    EXPECT_EQ(s->framePictures[f], nullptr);
    ASSERT_NE(s->frameBitmaps[f], nullptr);
    ASSERT_NE(s->frameMasks[f], nullptr);
    EXPECT_EQ(PixelAt(s->frameBitmaps[f], 1, 0), kFrameColour[f]);
    EXPECT_FALSE(MaskBit(s->frameMasks[f]->Planes[0], 0));
    EXPECT_TRUE(MaskBit(s->frameMasks[f]->Planes[0], 1));
  }
}

}  // namespace
