// The step rule, the clipped copy and the frame loop every effect shares.
#include <gtest/gtest.h>

#include "gfx/raster.h"
#include "transitions/support/effect_harness.h"

// Speeds above 0 are the step itself, and 0 gives 1; the constants -1, -2 and -3 divide the extent
// by normal, fast and slow. For example, -2 on 640 with fast 30 gives 640 / 30 = 21, and -3 on 100
// with slow 200 gives 0, which is raised to 1.
TEST(SpeedToStep, SpeedConstantsDivideTheExtentAndNeverGiveLessThanOne) {
  struct Case {
    int32_t speed, extent, normal, fast, slow, step;
  } cases[] = {
      {-1, 50, 70, 30, 200, 1},  {0, 50, 70, 30, 200, 1},   {12, 50, 70, 30, 200, 12},
      {-2, 640, 70, 30, 200, 21}, {-1, 640, 70, 30, 200, 9}, {-3, 640, 70, 30, 200, 3},
      {-4, 640, 70, 30, 200, 1},  {-3, 100, 70, 30, 200, 1}, {-2, 1000, 60, 120, 30, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpeedToStep(c.speed, c.extent, c.normal, c.fast, c.slow), c.step)
        << "speed " << c.speed << " extent " << c.extent;
}

class CopyClippedTest : public EffectTest {};

// Each case shows which edge cuts the copy. For sx -5, the first five columns are dropped, so the
// copy lands at 5 and is 16 - 5 = 11 wide. For sx 15, only the source's last 5 columns and rows
// remain.
TEST_F(CopyClippedTest, NegativeOffsetsAndFarEdgesAreCutInOrder) {
  zvBitmap* src = MakePatternPicture(20, 10, 1);
  owned.push_back(src);
  struct Case {
    int32_t sx, sy, dx, dy, w, h;
    // the expected copy: where the first source pixel lands and the size
    int32_t fromX, fromY, toX, toY, cw, ch;
  } cases[] = {
      {0, 0, 0, 0, 20, 10, 0, 0, 0, 0, 16, 8},     // cut to the destination
      {-5, 0, 0, 0, 20, 10, 0, 0, 5, 0, 11, 8},    // source left of the picture
      {0, 0, -3, -2, 20, 10, 3, 2, 0, 0, 16, 8},   // destination left and above
      {15, 5, 2, 2, 20, 10, 15, 5, 2, 2, 5, 5},    // the source's far edges
  };
  for (const Case& c : cases) {
    zvBitmap* dst = AllocScreenBitmap(16, 8);
    FillRectRGB(dst, 0, 0, 16, 8, 0x123456);
    CopyBitmapClipped(src, dst, {.sx = c.sx, .sy = c.sy, .dx = c.dx, .dy = c.dy, .width = c.w, .height = c.h,
                                  .sourceWidth = 20, .sourceHeight = 10, .destWidth = 16, .destHeight = 8});
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 16; x++) {
        bool inside = x >= c.toX && x < c.toX + c.cw && y >= c.toY && y < c.toY + c.ch;
        // Inside the expected rectangle, each destination pixel comes from the source at the same
        // offset from the first copied pixel.
        uint32_t want = inside ? PixelAt(src, c.fromX + x - c.toX, c.fromY + y - c.toY) : 0x123456;
        ASSERT_EQ(PixelAt(dst, x, y), want) << "case sx " << c.sx << " dx " << c.dx << " at " << x << "," << y;
      }
    DisposeBitmap(dst);
  }
  // A source start that removes the whole width draws nothing.
  zvBitmap* dst = AllocScreenBitmap(16, 8);
  FillRectRGB(dst, 0, 0, 16, 8, 0x123456);
  // Removing 30 columns from a 20-wide copy leaves none.
  CopyBitmapClipped(src, dst, {.sx = -30, .width = 20, .height = 10, .sourceWidth = 20, .sourceHeight = 10,
                                .destWidth = 16, .destHeight = 8});
  EXPECT_EQ(PixelAt(dst, 0, 0), 0x123456u);
  DisposeBitmap(dst);
}

class FrameLoopTest : public EffectTest {};

// A two-frame routine that draws the left half, then the right half.
static int32_t TwoHalves(zvTransitionParams* p) {
  for (int32_t i = 0; i < 2; i++) {
    // A nonzero return from BeginEffectFrame ends the routine with 0 before anything more is
    // drawn.
    if (BeginEffectFrame(p)) return 0;
    DrawNewRect(p, i * p->width / 2, 0, p->width / 2, p->height);
    EndEffectFrame();
  }
  return 0;
}

TEST_F(FrameLoopTest, EveryFrameIsRecordedAndTheNewPictureLandsAtItsPosition) {
  OpenEffectDisplay(64, 48, 0x000080);
  zvBitmap* pic = MakePatternPicture(20, 10, 7);
  owned.push_back(pic);
  zvTransitionParams p = MakeParams(0, pic, 30, 5);
  zvEffectRecording rec = Play(&p, true, TwoHalves);
  EXPECT_EQ(rec.result, 0);
  ASSERT_EQ(rec.hashes.size(), 2u);
  EXPECT_NE(rec.hashes[0], rec.hashes[1]);
  // The 20-wide picture at 30 spans columns 30..49. The first frame draws only its left half
  // (30..39), so column 40 is still the background.
  EXPECT_EQ(FramePixel(rec.frames[0], 64, 30, 5), PixelAt(pic, 0, 0));
  EXPECT_EQ(FramePixel(rec.frames[0], 64, 40, 5), 0x000080u);
  EXPECT_TRUE(WindowShows(pic, 30, 5));
  EXPECT_TRUE(OutsideUnchanged(30, 5, 20, 10, 0x000080));
}

TEST_F(FrameLoopTest, PartsOutsideTheDisplayAreClipped) {
  OpenEffectDisplay(64, 48, 0x000080);
  zvBitmap* pic = MakePatternPicture(20, 10, 9);
  owned.push_back(pic);
  // At (54, 44) on a 64 x 48 display, only the picture's top-left 10 x 4 pixels fall on the
  // display.
  zvTransitionParams p = MakeParams(0, pic, 54, 44);
  EXPECT_EQ(Play(&p, false, TwoHalves).hashes.size(), 2u);
  EXPECT_TRUE(WindowShows(pic, 54, 44));
  EXPECT_TRUE(OutsideUnchanged(54, 44, 10, 4, 0x000080));
}
