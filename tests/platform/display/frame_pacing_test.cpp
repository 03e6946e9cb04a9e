// WaitFrame on the virtual clock.
#include <gtest/gtest.h>

#include "platform/display/frame_pacing.h"
#include "platform/system/clock.h"
#include "tests/player/support/system_fixture.h"

namespace {

using FramePacing = SystemOnVirtualClock;

// The next vertical blank after t at the refresh rate.
int64_t NextBlank(int64_t t, int32_t hz) {
  int64_t period = 1000000 / hz;
  return (t / period + 1) * period;
}

TEST_F(FramePacing, WithoutALimitEveryFrameWaitsForOneBlankAndNeverSleeps) {
  for (int32_t hz : {60, 50, 144}) {
    StartFramePacing(hz);
    for (int64_t work : {0, 3000, 16000, 40000}) {
      AdvanceVirtualClock(work);
      int64_t before = ClockNowUs();
      WaitFrame();
      EXPECT_EQ(ClockNowUs(), NextBlank(before, hz)) << hz << " " << work;
    }
  }
}

TEST_F(FramePacing, AnUnknownRefreshRateIsSixty) {
  StartFramePacing(0);
  EXPECT_EQ(DisplayRefreshRate, 60);
  EXPECT_EQ(FrameRateLimit, 60);
}

TEST_F(FramePacing, ALimitBelowTheRefreshRateWaitsForTheBlankThenSleepsTheRest) {
  StartFramePacing(60);
  SetFrameRateLimit(25);
  int64_t start = LastFrameTime;
  int64_t blank = NextBlank(start, 60);
  WaitFrame();
  // 40 ms a frame from the end of the last one, the blank wait included.
  int64_t sleptMs = 40 - (blank - start) / 1000;
  EXPECT_EQ(ClockNowUs(), blank + sleptMs * 1000);
  EXPECT_EQ(LastFrameTime, ClockNowUs());
  EXPECT_GE(ClockNowUs() - start, 40000);
}

TEST_F(FramePacing, ALimitAboveTheRefreshRateSkipsTheBlank) {
  StartFramePacing(60);
  struct Case {
    int32_t limit;
    int64_t frameUs;  // a frame that did no work lasts 1000 / limit whole ms
  } cases[] = {{100, 10000}, {1000, 1000}, {3000, 0}};
  for (const Case& c : cases) {
    SetFrameRateLimit(c.limit);
    LastFrameTime = ClockNowUs();
    int64_t before = ClockNowUs();
    WaitFrame();
    EXPECT_EQ(ClockNowUs() - before, c.frameUs) << c.limit;
  }
}

TEST_F(FramePacing, AFrameLongerThanASecondDoesNotSleep) {
  StartFramePacing(60);
  SetFrameRateLimit(100);
  AdvanceVirtualClock(1500000);
  int64_t before = ClockNowUs();
  WaitFrame();
  EXPECT_EQ(ClockNowUs(), before);
  EXPECT_EQ(LastFrameTime, before);
}

TEST_F(FramePacing, ReopeningTheWindowResetsTheLimitButNotTheMode) {
  StartFramePacing(60);
  SetFrameRateLimit(25);
  StartFramePacing(75);
  EXPECT_EQ(FramePacingMode, 1);
  EXPECT_EQ(FrameRateLimit, 75);
  // Frames now wait for the blank and last at least 1000 / 75 ms.
  LastFrameTime = ClockNowUs();
  int64_t before = ClockNowUs();
  WaitFrame();
  EXPECT_GE(ClockNowUs() - before, 13000);
  EXPECT_LE(ClockNowUs() - before, NextBlank(before, 75) - before + 13000);
}

}  // namespace
