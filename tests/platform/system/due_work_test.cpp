// The main task's due work (the display's presentation held back by the
// refresh rate): the event wait sleeps no longer than until it is due and
// does it, a virtual clock's waits keep their length, and a call that blocks
// is interrupted once the work is due, so that the caller does the work and
// calls again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include "platform/system/clock.h"
#include "platform/system/signals.h"
#include "platform/system/waits.h"
#include "player/system_open.h"
#include "vm/state.h"

namespace {

// Work that falls due every 20 ms after it was last done.
std::atomic<int64_t> DueAt{ZV_NO_DEADLINE};
std::atomic<int> WorkDone{0};

int64_t WhenDue() { return DueAt.load(); }
void DoWork() {
  WorkDone.fetch_add(1);
  DueAt.store(ClockNowUs() + 20000);
}

// The system layer open on the monotonic clock, with the work due
// 20 ms from the start.
class DueWork : public ::testing::Test {
 protected:
  void SetUp() override {
    vmEngine.QuitFlag = 0;
    ASSERT_EQ(OpenSystem(), 0);
    SelectClock(ZV_CLOCK_MONOTONIC);
    WorkDone.store(0);
    DueAt.store(ClockNowUs() + 20000);
    SetDueWork(WhenDue, DoWork);
  }
  void TearDown() override {
    SetDueWork(nullptr, nullptr);
    CloseSystem();
    SelectClock(ZV_CLOCK_MONOTONIC);
    vmEngine.QuitFlag = 0;
  }
};

// Wakes the main task after a generous time, so that a fault ends the test
// instead of hanging it; fired tells whether it had to.
struct Rescue {
  explicit Rescue(std::function<void()> wake) : thread([this, wake] {
      for (int i = 0; i < 3000 && !done.load(); i++) usleep(10000);
      if (done.load()) return;
      fired.store(true);
      wake();
    }) {}
  ~Rescue() {
    done.store(true);
    thread.join();
  }
  std::atomic<bool> done{false}, fired{false};
  std::thread thread;
};

TEST_F(DueWork, TheEventWaitSleepsUntilTheWorkIsDueAndDoesIt) {
  Rescue rescue([] { SignalMainTask(0); });
  // Nothing else ends these sleeps.
  while (WorkDone.load() < 3 && !rescue.fired.load()) SleepForSignals(0, ZV_NO_DEADLINE, -1);
  EXPECT_GE(WorkDone.load(), 3);
  EXPECT_FALSE(rescue.fired.load()) << "a sleep did not end for the work";
}

TEST_F(DueWork, AVirtualClocksWaitKeepsItsLengthAndTheWorkIsDone) {
  SelectClock(ZV_CLOCK_VIRTUAL);
  int64_t start = ClockNowUs();
  DueAt.store(start + 10000);
  EXPECT_EQ(WaitWithEvents(nullptr, 50), 0);
  EXPECT_EQ(ClockNowUs() - start, 50000);
  EXPECT_EQ(WorkDone.load(), 1);  // once, when the clock had got there
}

TEST_F(DueWork, ABlockedReadIsInterruptedWhenTheWorkIsDue) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  Rescue rescue([&] {
    char byte = 'r';
    ssize_t n = write(pipeFds[1], &byte, 1);
    (void)n;
  });
  int interrupted = 0;
  char byte = 0;
  for (;;) {
    BeginBlockingCall();
    ssize_t n = read(pipeFds[0], &byte, 1);
    int error = errno;
    EndBlockingCall();
    if (n >= 0 || error != EINTR) break;
    interrupted++;
    RunDueWork();
    if (WorkDone.load() != 0) break;
  }
  EXPECT_GE(interrupted, 1);
  EXPECT_GE(WorkDone.load(), 1);
  EXPECT_FALSE(rescue.fired.load()) << "the read was never interrupted";
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// With nothing due, a call that blocks is left alone until it returns.
TEST_F(DueWork, NothingDueInterruptsNothing) {
  DueAt.store(ZV_NO_DEADLINE);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::thread writer([&] {
    usleep(100000);
    char byte = 'w';
    ssize_t n = write(pipeFds[1], &byte, 1);
    (void)n;
  });
  char byte = 0;
  BeginBlockingCall();
  ssize_t n = read(pipeFds[0], &byte, 1);
  int error = errno;
  EndBlockingCall();
  writer.join();
  EXPECT_EQ(n, 1) << "interrupted: " << (error == EINTR);
  EXPECT_EQ(WorkDone.load(), 0);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
