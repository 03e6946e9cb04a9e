// GetHostValue and SetHostValue.
#include <gtest/gtest.h>

#include "gfx/bitmap.h"
#include "gfx/pixel_format.h"
#include "platform/display/display_host.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/host_values.h"
#include "tests/player/support/host_fixture.h"

namespace {

using HostValues = HostOnVirtualClock;

// Each case pairs a type with the value expected for this 17-pixel-wide BGRA bitmap. Every type
// except 23 and 24 must also give 0 when the bitmap is null; those two give 16 here and are not
// checked against a null bitmap.
TEST_F(HostValues, BitmapValues) {
  zvBitmap* bm = AllocBitmap(17, 3, PIXFMT_BGRA32);
  ASSERT_NE(bm, nullptr);
  struct Case {
    int32_t type;
    intptr_t value;
  } cases[] = {
    {0, 17}, {1, bm->BytesPerRow}, {2, bm->BytesPerRow}, {3, intptr_t(bm->Planes[0])},
    {4, intptr_t(bm->Planes[0])}, {21, intptr_t(bm)}, {22, 4}, {23, 16}, {24, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetHostValue(bm, c.type), c.value) << c.type;
    if (c.type != 23 && c.type != 24) { EXPECT_EQ(GetHostValue(nullptr, c.type), 0) << c.type; }
  }
  DisposeBitmap(bm);
}

TEST_F(HostValues, WindowAndScreenValues) {
  // The dummy driver's windows have no borders.
  EXPECT_EQ(GetHostValue(nullptr, 10), 64);
  EXPECT_EQ(GetHostValue(nullptr, 11), 48);
  EXPECT_EQ(GetHostValue(nullptr, 8), 100);
  EXPECT_EQ(GetHostValue(nullptr, 9), 50);
  EXPECT_EQ(GetHostValue(nullptr, 29), HostScreen.width);
  EXPECT_EQ(GetHostValue(nullptr, 30), HostScreen.height);
  EXPECT_EQ(GetHostValue(nullptr, 5), 32);
  EXPECT_EQ(GetHostValue(nullptr, 14), intptr_t(KeyStateTable));
  // Every type not handled, including negative ones and large ones such as 99, reads as 0 rather
  // than failing.
  for (int32_t type : {25, 26, 27, 28, 32, 99, -1}) EXPECT_EQ(GetHostValue(nullptr, type), 0) << type;
}

TEST_F(HostValues, TheFrameRateLimit) {
  // A nonzero limit turns FramePacingMode on (1), and type 31 reads the limit back. A limit of 0
  // turns the mode off, and type 31 then reports DisplayRefreshRate instead.
  SetHostValue(nullptr, ZV_HOST_FRAME_LIMIT, 25);
  EXPECT_EQ(FramePacingMode, 1);
  EXPECT_EQ(GetHostValue(nullptr, 31), 25);
  SetHostValue(nullptr, ZV_HOST_FRAME_LIMIT, 0);
  EXPECT_EQ(FramePacingMode, 0);
  EXPECT_EQ(GetHostValue(nullptr, 31), DisplayRefreshRate);
}

TEST_F(HostValues, SettingsChangeOnlyTheirOwnValue) {
  struct Case {
    int32_t type;
    int32_t* value;
  } cases[] = {
    {17, &CloseWindowHandled}, {18, &CtrlCQuitEnabled}, {19, &LeftMouseQuitEnabled},
    {20, &EscapeQuitEnabled}, {33, &RequesterOpen},
  };
  for (const Case& c : cases) {
    // The reset makes each case start from the same defaults, so the snapshot below compares like
    // with like.
    ResetHostValues();
    int32_t before[5];
    // before is indexed by position in cases, so its size of 5 must match the number of cases.
    for (int i = 0; i < 5; i++) before[i] = *cases[i].value;
    SetHostValue(nullptr, c.type, 7);
    for (int i = 0; i < 5; i++) EXPECT_EQ(*cases[i].value, cases[i].value == c.value ? 7 : before[i]) << c.type;
  }
  ResetHostValues();
  // An unknown type is ignored. CtrlCQuitEnabled reading 1 right after the reset shows that 1 is
  // its default.
  SetHostValue(nullptr, 99, 5);  // ignored
  EXPECT_EQ(CtrlCQuitEnabled, 1);
}

}  // namespace
