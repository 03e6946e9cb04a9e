// Wait, the stopwatch timers and WaitTimer on the virtual clock: waits pass
// at once and exactly, so every time below is exact.
#include <gtest/gtest.h>

#include <string>

#include "platform/locale/messages.h"
#include "platform/system/clock.h"
#include "player/system_open.h"
#include "tests/libs/support/system_machine.h"
#include "vm/state.h"

namespace {

class SystemTimers : public SystemMachine {
 protected:
  void SetUp() override {
    SystemMachine::SetUp();
    ASSERT_EQ(OpenSystem(), 0);
    SelectClock(ZV_CLOCK_VIRTUAL);
  }
  void TearDown() override {
    CloseSystem();
    SelectClock(ZV_CLOCK_MONOTONIC);
    SystemMachine::TearDown();
  }
  // Runs source (which must succeed) and returns the milliseconds it waited.
  int64_t WaitedMs(const std::string& source) {
    int64_t start = ClockNowUs();
    EXPECT_EQ(RunScript(source), 0) << source;
    return (ClockNowUs() - start) / 1000;
  }
};

TEST_F(SystemTimers, WaitCountsTicksSecondsOrMilliseconds) {
  const struct {
    const char* source;
    int64_t ms;
  } cases[] = {
      {"Wait(50)", 1000},
      {"Wait(1)", 20},
      {"Wait(50, #TICKS)", 1000},
      {"Wait(2, #SECONDS)", 2000},
      {"Wait(30, #MILLISECONDS)", 30},
      {"Wait(7, 99)", 7},  // any other unit counts milliseconds
      {"Wait('3', '0')", 3000},
      {"Wait(0)", 0},
      {"Wait(-5, #SECONDS)", 0},
      {"Wait(nil)", 0},
      {"Wait(1.9)", 20},
  };
  for (const auto& c : cases) EXPECT_EQ(WaitedMs(c.source), c.ms) << c.source;
  ExpectErrors({{"Wait()", 1014}, {"Wait(1, 2, 3)", 1192}, {"Wait({})", 1137}, {"Wait(1, {})", 1137}});
}

TEST_F(SystemTimers, ATimerCountsMillisecondsWithoutItsPauses) {
  ASSERT_EQ(RunScript("StartTimer(1) zero = GetTimer(1) Wait(300, #MILLISECONDS) PauseTimer(1)\n"
                      "Wait(1, #SECONDS) paused = GetTimer(1) PauseTimer(1) Wait(10) still = GetTimer(1)\n"
                      "ResumeTimer(1) Wait(200, #MILLISECONDS) a = GetTimer(1)\n"
                      "ResumeTimer(1) Wait(5, #MILLISECONDS) b = GetTimer(1, 'unused')"),
            0);
  EXPECT_EQ(Global("zero"), ZNum(0));
  EXPECT_EQ(Global("paused"), ZNum(300));
  EXPECT_EQ(Global("still"), ZNum(300));
  EXPECT_EQ(Global("a"), ZNum(500));
  EXPECT_EQ(Global("b"), ZNum(505));
}

TEST_F(SystemTimers, StartTimerRestartsAndTimersAreFoundById) {
  ASSERT_EQ(RunScript("StartTimer(1) StartTimer(2, 'unused') StartTimer(3) Wait(100, #MILLISECONDS)\n"
                      "StartTimer(1) Wait(50, #MILLISECONDS) one = GetTimer(1)\n"
                      "StopTimer(2) three = GetTimer(3)\n"
                      "PauseTimer(3) StartTimer(3) Wait(1) restarted = GetTimer(3)\n"
                      "StartTimer(-4) Wait(1, #MILLISECONDS) negative = GetTimer(-4)"),
            0);
  EXPECT_EQ(Global("one"), ZNum(50));
  EXPECT_EQ(Global("three"), ZNum(150));
  EXPECT_EQ(Global("restarted"), ZNum(20));  // running again from zero, not paused
  EXPECT_EQ(Global("negative"), ZNum(1));
}

TEST_F(SystemTimers, UnknownTimersGive1180WithTheirId) {
  const char* const calls[] = {"GetTimer(7)", "PauseTimer(7)", "ResumeTimer(7)", "StopTimer(7)",
                               "WaitTimer(7, 100)"};
  for (const char* call : calls) {
    EXPECT_EQ(RunScript(std::string("StartTimer(1) StartTimer(8) ") + call), 1180) << call;
    char message[ZV_ERROR_MESSAGE_SIZE];
    EXPECT_STREQ(FormatErrorText(1180, message, sizeof message), "Could not find timer 7!") << call;
  }
  EXPECT_EQ(RunScript("StartTimer(7) StopTimer(7) GetTimer(7)"), 1180);
  // The shutdown frees every timer.
  ASSERT_EQ(RunScript("StartTimer(1)"), 0);
  CloseSystemLibrary(L);
  EXPECT_EQ(RunScript("GetTimer(1)"), 1180);
  CloseSystemLibrary(L);  // twice is harmless
  ExpectErrors({{"StartTimer()", 1014}, {"StopTimer(1, 2)", 1192}, {"GetTimer({})", 1137}});
}

TEST_F(SystemTimers, WaitTimerPacesALoop) {
  // Each round works 30 ms, then waits out the rest of its 100 ms.
  EXPECT_EQ(WaitedMs("StartTimer(1) for i = 1, 5 do Wait(30, #MILLISECONDS) WaitTimer(1, 100) end"), 500);
  // A round that took longer than the period does not wait; the timer starts again.
  EXPECT_EQ(WaitedMs("StartTimer(1) Wait(150, #MILLISECONDS) WaitTimer(1, 100) r = GetTimer(1)"), 150);
  EXPECT_EQ(Global("r"), ZNum(0));
  // Restart 0 keeps the timer running on.
  EXPECT_EQ(WaitedMs("StartTimer(1) WaitTimer(1, 100, 0) a = GetTimer(1) WaitTimer(1, 100, 0) b = GetTimer(1)"),
            100);
  EXPECT_EQ(Global("a"), ZNum(100));
  EXPECT_EQ(Global("b"), ZNum(100));
  EXPECT_EQ(WaitedMs("StartTimer(1) WaitTimer(1, 0) WaitTimer(1, -50)"), 0);
  // A paused timer cannot be waited for.
  EXPECT_EQ(RunScript("StartTimer(1) PauseTimer(1) WaitTimer(1, 100)"), 1055);
  ExpectErrors({{"WaitTimer(1)", 1014}, {"WaitTimer(1, 2, 3, 4)", 1192}});
}

}  // namespace
