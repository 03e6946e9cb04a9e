// Rectangles a script may place anywhere: corners and held coordinates near
// both ends of the 32-bit range, for sizes of 1 and large (built with UBSan,
// so a sum that overflows fails the test).
#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/clip.h"

namespace {

const int64_t kPositions[] = {INT32_MIN, INT32_MIN + 1, -3001, -1, 0, 1, 2999, INT32_MAX - 3000, INT32_MAX - 1,
                              INT32_MAX};
const int64_t kSizes[] = {1, 2, 3000, INT32_MAX};

TEST(RectCorners, HeldInsideThe32BitRange) {
  for (int64_t x : kPositions)
    for (int64_t w : kSizes) {
      zvCorners c{};
      ASSERT_TRUE(RectCorners(x, -x - 1, w, w, &c)) << x << " " << w;
      EXPECT_EQ(c.x1, x);
      EXPECT_EQ(c.y1, -x - 1);
      EXPECT_EQ(c.x2, x + w - 1 > INT32_MAX ? INT32_MAX : x + w - 1) << x << " " << w;
      EXPECT_EQ(c.y2, -x - 1 + w - 1 > INT32_MAX ? INT32_MAX : -x - 1 + w - 1) << x << " " << w;
      EXPECT_LE(c.x1, c.x2);
    }
  zvCorners c{};
  EXPECT_FALSE(RectCorners(0, 0, 0, 5, &c));
  EXPECT_FALSE(RectCorners(0, 0, 5, -1, &c));
  EXPECT_EQ(Hold32(int64_t(INT32_MAX) + 8), INT32_MAX);
  EXPECT_EQ(Hold32(int64_t(INT32_MIN) - 8), INT32_MIN);
  EXPECT_EQ(Hold32(-7), -7);
}

// Inside the area (and one step outside it) nothing changes; farther out
// the coordinate stops just outside, on the same side.
TEST(HoldBesideArea, KeepsWhatShowsAndWhatDoesNot) {
  const int32_t extent = 640;
  for (int64_t x : kPositions)
    for (int64_t w : kSizes) {
      if (w > 100000) continue;  // object sizes are bitmap sizes
      int32_t held = HoldBesideArea(x, int32_t(w), extent);
      bool shows = x + w - 1 >= 0 && x <= extent - 1;
      bool heldShows = int64_t(held) + w - 1 >= 0 && held <= extent - 1;
      EXPECT_EQ(heldShows, shows) << x << " " << w;
      if (x >= -w && x <= extent) EXPECT_EQ(held, x);
      else EXPECT_EQ(held, x < 0 ? -w : extent) << x << " " << w;
      // Sums of the held position and its size stay far from overflowing.
      EXPECT_LT(int64_t(held) + 2 * w + extent, int64_t(INT32_MAX));
    }
}

}  // namespace
