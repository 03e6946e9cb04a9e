/*
 * Checks ResolveX and ResolveY, which turn either a plain coordinate or one of several large
 * negative constants (each allowing a small offset) into a coordinate from an object size and an
 * area size. Area 0 makes them read the area from the global CurrentTargetArea hook, which one
 * test sets and then clears again. Also covers KeepAspectSize and MixColor.
 */
#include <gtest/gtest.h>

#include "gfx/colour.h"
#include "gfx/position.h"

TEST(Position, ResolveXHandlesTheConstantsAndTheirOffsets) {
  // Centring gives (200 - 50) / 2 = 75. For -99999 the offset +1 is added to (200 - 51) / 2 = 74,
  // giving 75 again.
  EXPECT_EQ(ResolveX(-100000, 50, 200), 75);
  EXPECT_EQ(ResolveX(-99999, 51, 200), 75);
  // -95000 is 5000 from -90000, outside the ±4999 band, so it passes through unchanged.
  EXPECT_EQ(ResolveX(-95000, 50, 200), -95000);
  EXPECT_EQ(ResolveX(-90000, 50, 200), 0);
  EXPECT_EQ(ResolveX(-90000 + 4999, 50, 200), 4999);
  EXPECT_EQ(ResolveX(-90000 - 4999, 50, 200), -4999);
  // -80000 gives 200 - 50 = 150, -50000 gives -size = -50, and -40000 gives the area width, 200.
  EXPECT_EQ(ResolveX(-80000, 50, 200), 150);
  EXPECT_EQ(ResolveX(-50000, 50, 200), -50);
  EXPECT_EQ(ResolveX(-40000, 50, 200), 200);
  EXPECT_EQ(ResolveX(-70000, 50, 200), -70000);  // TOP is no x constant
  EXPECT_EQ(ResolveX(100000, 50, 200), 100000);
  EXPECT_EQ(ResolveX(12, 50, 200), 12);
  EXPECT_EQ(ResolveX(-100000, 51, 200), 74);  // (200 - 51) / 2 truncates
  EXPECT_EQ(ResolveX(-100000, 300, 200), -50);
}

TEST(Position, ResolveYKnowsOnlyTheYConstants) {
  EXPECT_EQ(ResolveY(-90000, 10, 100), -90000);
  EXPECT_EQ(ResolveY(-70000, 10, 100), 0);
  EXPECT_EQ(ResolveY(-60000, 10, 100), 90);
  // Starting from -size = -10, the offset +3 gives -7.
  EXPECT_EQ(ResolveY(-30000 + 3, 10, 100), -7);
  EXPECT_EQ(ResolveY(-20000, 10, 100), 100);
  EXPECT_EQ(ResolveY(-100000, 10, 100), 45);
}

static void RegionArea(zvTargetArea* a) { *a = {100, 20, 300, 50}; }

TEST(Position, AreaZeroUsesTheCurrentTargetsClipRegion) {
  CurrentTargetArea = RegionArea;
  // With the region at origin (100, 20) and size 300 x 50: x = 100 + 300 - 50 = 350 and y = 20 +
  // 50 - 10 = 60.
  EXPECT_EQ(ResolveX(-80000, 50, 0), 350);
  EXPECT_EQ(ResolveX(-90000, 50, 0), 100);
  EXPECT_EQ(ResolveY(-60000, 10, 0), 60);
  EXPECT_EQ(ResolveX(-80000, 50, 640), 590);  // a given area has origin 0
  CurrentTargetArea = nullptr;
  // With no hook, area 0 acts as width 0, so 0 - 50 = -50.
  EXPECT_EQ(ResolveX(-80000, 50, 0), -50);
}

TEST(Position, HugeObjectSizesSaturateInsteadOfOverflowing) {
  // -INT32_MAX - 4999 would drop below INT32_MIN, so the result is clamped there.
  EXPECT_EQ(ResolveX(-50000 - 4999, INT32_MAX, 10), INT32_MIN);
  EXPECT_EQ(ResolveX(-80000, INT32_MIN, INT32_MAX), INT32_MAX);
}

TEST(Position, KeepAspectSize) {
  struct Case { int32_t sw, sh, w, h, code, ow, oh; };
  // 100000 in one dimension asks for that side to be derived from the other. For example 3 x 2 at
  // height 5 gives width 7.5, expected as 8. When both sides are 100000, or the other side is 0 or
  // negative, a nonzero code comes back and both values stay unchanged.
  const Case cases[] = {
      {640, 480, 100000, 240, 0, 320, 240},
      {3, 2, 100000, 5, 0, 8, 5},
      {640, 480, 320, 100000, 0, 320, 240},
      {640, 480, 100000, 100000, 1055, 100000, 100000},
      {640, 480, 0, 100000, 1217, 0, 100000},
      {640, 480, 100000, -3, 1217, 100000, -3},
      {640, 480, 17, 19, 0, 17, 19},
      {3, 1, 100000, 1, 0, 3, 1},
      {1, 3, 1, 100000, 0, 1, 3},
  };
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    EXPECT_EQ(KeepAspectSize(c.sw, c.sh, &w, &h), c.code);
    EXPECT_EQ(w, c.ow);
    EXPECT_EQ(h, c.oh);
  }
  int32_t w = 100000, h = 5;
  EXPECT_EQ(KeepAspectSize(3, 0, &w, &h), 0);  // a zero source height gives no undefined conversion
}

TEST(Colour, MixColor) {
  // 0 + (255 * 128 >> 8) = 127. In the reverse order, 255 + (-32640 >> 8) = 255 - 128 = 127, so
  // both orders give 0x7F.
  EXPECT_EQ(MixColor(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
  EXPECT_EQ(MixColor(0xFFFFFF, 0x000000, 128), 0x7F7F7Fu);
  // 255 * 255 >> 8 = 254, so weight 255 never quite reaches the second colour.
  EXPECT_EQ(MixColor(0x000000, 0xFFFFFF, 255), 0xFEFEFEu);
  EXPECT_EQ(MixColor(0x123456, 0xABCDEF, 0), 0x123456u);
  EXPECT_EQ(MixColor(0x102030, 0x102030, 200), 0x102030u);
  EXPECT_EQ(MixColor(0xFF0000, 0x00FF00, 64), 0xBF3F00u);  // 255 + (-16320 >> 8) = 191
}
