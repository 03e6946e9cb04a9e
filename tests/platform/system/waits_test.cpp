// The event wait and the waits with events: on the virtual clock, with
// signals from other threads, the host's message check and the break.
#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <thread>

#include "platform/system/clock.h"
#include "platform/system/signals.h"
#include "platform/system/waits.h"
#include "player/event_pump.h"
#include "player/system_open.h"
#include "tests/player/support/system_fixture.h"

namespace {

using Waits = SystemOnVirtualClock;

TEST_F(Waits, AWaitPassesExactlyItsTimeOnTheVirtualClock) {
  // Every length, 0 and INT32_MAX included, advances the virtual clock by exactly ms * 1000 µs.
  // The product is taken in int64 because INT32_MAX * 1000 does not fit in 32 bits.
  for (int32_t ms : {0, 1, 20, 1000, 2147483647}) {
    int64_t start = ClockNowUs();
    EXPECT_EQ(WaitWithEvents(nullptr, ms), 0) << ms;
    EXPECT_EQ(ClockNowUs() - start, int64_t(ms) * 1000) << ms;
  }
}

// A negative delay returns 0 and spends no time.
TEST_F(Waits, ANegativeWaitReturnsAtOnce) {
  int64_t start = ClockNowUs();
  EXPECT_EQ(DelayWithEvents(nullptr, -5), 0);
  EXPECT_EQ(ClockNowUs(), start);
}

// After CloseSystem, both waits return 0 at once, even for a 10 s wait or a wide mask.
TEST_F(Waits, WithoutTheSystemLayerWaitsReturnAtOnce) {
  CloseSystem();
  EXPECT_EQ(WaitWithEvents(nullptr, 10000), 0);
  EXPECT_EQ(WaitForSignals(nullptr, 0xFFFF0000u), 0u);
}

TEST_F(Waits, AnotherThreadsSignalEndsTheEventWait) {
  // AllocSignal(-1) picks a free signal, expected at 16 or above. Raising it from another thread
  // ends the main thread's wait.
  int n = AllocSignal(-1);
  ASSERT_GE(n, 16);
  std::thread sender([n] { SignalMainTask(1u << n); });
  uint32_t got = WaitForSignals(nullptr, 1u << n);
  sender.join();
  EXPECT_EQ(got, 1u << n);
  FreeSignal(n);
}

TEST_F(Waits, SignalsOutsideTheMaskStayPending) {
  int a = AllocSignal(-1);
  int b = AllocSignal(-1);
  ASSERT_NE(a, b);
  // Both bits are raised; the wait returns only the masked one, and b stays pending until
  // TakeSignals collects it.
  SignalMainTask((1u << a) | (1u << b));
  EXPECT_EQ(WaitForSignals(nullptr, 1u << a), 1u << a);
  EXPECT_EQ(TakeSignals(1u << b), 1u << b);
}

TEST_F(Waits, PortsThatExistJoinTheWait) {
  int port = AllocSignal(-1);
  // Bits added with AddWaitSource join every wait, so a mask of 0 still returns the port's signal.
  AddWaitSource(1u << port);
  SignalMainTask(1u << port);
  EXPECT_EQ(WaitForSignals(nullptr, 0), 1u << port);
  RemoveWaitSource(1u << port);
}

// The check returns the remaining count and then decrements it, so it reports messages until the
// count reaches 0.
int hostMessages = 0;
int pumpedWithHostMessages() { return hostMessages > 0 ? hostMessages-- : 0; }

TEST_F(Waits, HostMessagesRaiseTheirSignal) {
  int window = AllocSignal(-1);
  hostMessages = 1;
  SetHostMessageCheck(pumpedWithHostMessages, 1u << window);
  EXPECT_EQ(WaitForSignals(nullptr, 0), 1u << window);
  // A wait with events pumps for them and goes on waiting its time.
  hostMessages = 2;
  int64_t start = ClockNowUs();
  // The wait pumps until the check reports no more messages, yet still spends its full 500 ms.
  EXPECT_EQ(WaitWithEvents(nullptr, 500), 0);
  EXPECT_EQ(ClockNowUs() - start, 500 * 1000);
  EXPECT_EQ(hostMessages, 0);
  SetHostMessageCheck(nullptr, 0);
}

TEST_F(Waits, ABreakEndsTheEventWaitAndSetsQuitFlag) {
  // A CTRL-C break ends the wait with that bit and sets QuitFlag.
  SignalMainTask(SIGBREAKF_CTRL_C);
  EXPECT_EQ(WaitForSignals(nullptr, 0), SIGBREAKF_CTRL_C);
  EXPECT_EQ(vmEngine.QuitFlag, 1);
}

TEST_F(Waits, SigintDuringAWaitEndsItWithOne) {
  // On the real clock, so that the wait really blocks until the break.
  SelectClock(ZV_CLOCK_MONOTONIC);
  pthread_t waiter = pthread_self();
  std::thread sender([waiter] { pthread_kill(waiter, SIGINT); });
  int result = WaitWithEvents(nullptr, 600000);
  sender.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(vmEngine.QuitFlag, 1);
}

TEST_F(Waits, ABreakOutsideAnyWaitIsTakenByThePump) {
  // A SIGINT raised outside any wait is taken by PumpEvents: QuitFlag is set and no break remains
  // for TakeBreakSignal.
  raise(SIGINT);
  PumpEvents(nullptr, nullptr);
  EXPECT_EQ(vmEngine.QuitFlag, 1);
  EXPECT_EQ(TakeBreakSignal(), 0);
}

TEST_F(Waits, CloseSystemGivesSigintBackAsItWas) {
  struct sigaction before {};
  // The handler is recorded while the system is closed; OpenSystem installs another, and
  // CloseSystem must restore the recorded one.
  CloseSystem();
  sigaction(SIGINT, nullptr, &before);
  ASSERT_EQ(OpenSystem(), 0);
  struct sigaction during {};
  sigaction(SIGINT, nullptr, &during);
  EXPECT_NE(during.sa_handler, before.sa_handler);
  CloseSystem();
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(Waits, ADelayThatEndedBeforeTheWaitDoesNotEndTheNextOne) {
  // A stale end of an earlier delay must not end a new wait early.
  SignalMainTask(1u << MainSignal);
  int64_t start = ClockNowUs();
  EXPECT_EQ(WaitWithEvents(nullptr, 300), 0);
  EXPECT_EQ(ClockNowUs() - start, 300 * 1000);
}

int nestedWaitMs = 0;
// Runs one nested wait of nestedWaitMs, then clears it so later checks do nothing.
int WaitInsideTheCheck() {
  int ms = nestedWaitMs;
  nestedWaitMs = 0;
  if (ms > 0) WaitWithEvents(nullptr, ms);
  return 0;
}

TEST_F(Waits, AWaitInsideAWaitHandsTheDelayBack) {
  SetHostMessageCheck(WaitInsideTheCheck, 0);
  for (int inner : {200, 700}) {
    nestedWaitMs = inner;
    int64_t start = ClockNowUs();
    EXPECT_EQ(WaitWithEvents(nullptr, 500), 0);
    // A 200 ms inner wait ends inside the outer 500 ms, which then finishes at 500. A 700 ms inner
    // wait has already passed the outer end, so the outer returns at 700 ms without waiting
    // further.
    EXPECT_EQ(ClockNowUs() - start, int64_t(inner > 500 ? inner : 500) * 1000) << inner;
  }
  SetHostMessageCheck(nullptr, 0);
}

}  // namespace
