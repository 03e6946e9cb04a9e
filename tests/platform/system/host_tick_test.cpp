// The pump's tick follows the main task's running: it marks the pump
// pending while the task computes, never while it sleeps (so it never wakes
// a sleeping player), and not at all once stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/system/host_tick.h"
#include "platform/system/pump_pending.h"

namespace {

void Sleep(long ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0) {
  }
}

// Computes until the pump is marked or the task has run for budgetMs;
// whether it was marked.
bool ComputeUntilMarked(long budgetMs) {
  timespec start{}, now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  volatile uint64_t sum = 0;
  for (;;) {
    for (int i = 0; i < 10000; i++) sum = sum + uint64_t(i);
    if (TakePumpPending()) return true;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    long ran = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (ran >= budgetMs) return false;
  }
}

TEST(HostTick, MarksThePumpWhileTheTaskRunsAndNotWhileItSleeps) {
  TakePumpPending();
  StartHostTick();
  Sleep(100);
  EXPECT_FALSE(TakePumpPending()) << "marked while the task slept";
  // A generous budget: the tick comes within a few milliseconds of running.
  EXPECT_TRUE(ComputeUntilMarked(5000)) << "never marked while the task computed";
  EXPECT_TRUE(ComputeUntilMarked(5000)) << "marked only once";
  StopHostTick();
  TakePumpPending();
  EXPECT_FALSE(ComputeUntilMarked(50)) << "marked after the tick stopped";
  ResetHostTick();
}

// Starts and stops are counted: the tick runs until its last user stops it.
TEST(HostTick, RunsUntilTheLastUserStops) {
  StartHostTick();
  StartHostTick();
  StopHostTick();
  TakePumpPending();
  EXPECT_TRUE(ComputeUntilMarked(5000)) << "stopped while a user was left";
  StopHostTick();
  TakePumpPending();
  EXPECT_FALSE(ComputeUntilMarked(50)) << "marked after the last user stopped";
  ResetHostTick();
}

}  // namespace
