// ScaleAnim from scripts: every frame scaled, and a scale that cannot be
// done leaves all frames and the size as they were.
#include <gtest/gtest.h>

#include "gfx/pixel_format.h"
#include "gfx/raster.h"
#include "objects/anim_store.h"
#include "tests/libs/support/library_machine.h"
#include "tests/libs/support/rgb_pixels.h"

namespace {

class AnimScale : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("graphics");
    OpenLibrary("anim");
    zvAnim* a = NewAnim(1, 3, 0);
    ASSERT_NE(a, nullptr);
    a->width = 2;
    a->height = 2;
    a->keyColor = -1;
    for (int32_t f = 0; f < 3; f++) {
      a->bitmaps[f] = AllocScreenBitmap(2, 2);
      FillRectRGB(a->bitmaps[f], 0, 0, 2, 2, 0x300000u * (uint32_t)(f + 1));
    }
    LinkAnim(a);
  }
  void TearDown() override {
    FreeAllAnims();
    LibraryMachine::TearDown();
  }
};

TEST_F(AnimScale, AllFramesOrNone) {
  // The last frame cannot be scaled (its pixels cannot be locked): the
  // frames before it must not change either.
  zvAnim* a = FindAnim(1);
  zvBitmap* good = a->bitmaps[2];
  a->bitmaps[2] = AllocPlanarBitmap(2, 2, 1);
  ExpectError("ScaleAnim(1, 6, 4)", 1151);
  EXPECT_EQ(a->width, 2);
  for (int32_t f = 0; f < 3; f++) {
    ASSERT_NE(a->bitmaps[f], nullptr);
    EXPECT_EQ(a->bitmaps[f]->Width, 2) << f;
  }
  DisposeBitmap(a->bitmaps[2]);
  a->bitmaps[2] = good;
  ASSERT_EQ(RunScript("ScaleAnim(1, 6, 4)"), 0);
  EXPECT_EQ(a->width, 6);
  EXPECT_EQ(a->height, 4);
  for (int32_t f = 0; f < 3; f++) {
    ASSERT_EQ(a->bitmaps[f]->Width, 6);
    ASSERT_EQ(a->bitmaps[f]->Height, 4);
    EXPECT_EQ(PixelOf(a->bitmaps[f], 5, 3), 0x300000u * (uint32_t)(f + 1));
  }
}

}  // namespace
