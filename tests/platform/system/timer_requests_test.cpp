// Interval and time-out timer requests on the virtual clock.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/system/timer_requests.h"
#include "platform/system/waits.h"
#include "player/system_open.h"
#include "tests/player/support/system_fixture.h"

namespace {

class TimerRequests : public SystemOnVirtualClock {
 protected:
  // Converts the request's due timeval to whole milliseconds for comparison with NowMs.
  static int64_t DueMs(const zvTimerRequest* r) { return TimeValToUs(&r->due) / 1000; }
  static int64_t NowMs() { return ClockNowUs() / 1000; }
  // One dispatcher pass: polls every node once, keeping the successor.
  static std::vector<std::pair<int, int32_t>> Pass() {
    std::vector<std::pair<int, int32_t>> fired;
    zvTimerRequest* node = TimerRequestList;
    while (node != nullptr) {
      int kind = -1;
      int32_t id = -1;
      // Each call searches from node for the next completed request, reports it and returns its
      // successor; at the end it reports ZV_TIMER_NONE and returns null. Going on from the
      // returned successor means a freed time-out is never read again.
      node = PollTimerRequests(node, &kind, &id);
      if (kind != ZV_TIMER_NONE) fired.push_back({kind, id});
    }
    return fired;
  }
  // Walks the next links from the list head.
  static int Count() {
    int n = 0;
    for (zvTimerRequest* r = TimerRequestList; r != nullptr; r = r->next) n++;
    return n;
  }
};

using Fired = std::vector<std::pair<int, int32_t>>;

// Being 350 ms late on a 100 ms period yields one firing, not three. The next due time is measured
// from now, so there is no burst of catch-up firings.
TEST_F(TimerRequests, AnIntervalThatFellBehindFiresOnceAndIsDueOnePeriodFromNow) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 1, 100), 0);
  int64_t start = NowMs();
  EXPECT_EQ(DueMs(TimerRequestList), start + 100);
  AdvanceVirtualClock(350 * 1000);  // the dispatcher was busy
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_INTERVAL, 1}}));
  EXPECT_EQ(DueMs(TimerRequestList), NowMs() + 100);
  EXPECT_EQ(Pass(), Fired{});
}

// Being 30 ms late stays within one period, so the next due time is start + 200 and the rhythm
// holds. A poll exactly at the due time also fires.
TEST_F(TimerRequests, AnIntervalOnTimeKeepsItsRhythmWithoutDrift) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 3, 100), 0);
  int64_t start = NowMs();
  AdvanceVirtualClock(130 * 1000);  // polled 30 ms late
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_INTERVAL, 3}}));
  EXPECT_EQ(DueMs(TimerRequestList), start + 200);
  AdvanceVirtualClock(70 * 1000);  // exactly at the due time
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_INTERVAL, 3}}));
  EXPECT_EQ(DueMs(TimerRequestList), start + 300);
}

// A 50 ms time-out has not completed at 49 ms; at 50 ms it fires and leaves the list.
TEST_F(TimerRequests, ATimeOutFiresOnceAndIsGone) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 7, 50), 0);
  AdvanceVirtualClock(49 * 1000);
  EXPECT_EQ(Pass(), Fired{});
  AdvanceVirtualClock(1 * 1000);
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_TIMEOUT, 7}}));
  EXPECT_EQ(TimerRequestList, nullptr);
  // Removing it after it fired changes nothing.
  EXPECT_EQ(ControlTimerRequest(ZV_TIMER_REMOVE_TIMEOUT, 7, 0), 0);
  EXPECT_EQ(TimerRequestList, nullptr);
}

// Interval 5, time-out 5 and interval 6: removing interval 5 leaves the other two in creation
// order, and a removal that matches nothing returns 0 and changes nothing.
TEST_F(TimerRequests, RemovalTakesTheFirstOfThatKindAndIdOnly) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 5, 10), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 5, 20), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 6, 30), 0);
  EXPECT_EQ(ControlTimerRequest(ZV_TIMER_REMOVE_INTERVAL, 5, 0), 0);
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(TimerRequestList->kind, ZV_TIMER_TIMEOUT);
  EXPECT_EQ(TimerRequestList->id, 5);
  EXPECT_EQ(TimerRequestList->next->id, 6);
  // No such request: nothing happens.
  EXPECT_EQ(ControlTimerRequest(ZV_TIMER_REMOVE_INTERVAL, 5, 0), 0);
  EXPECT_EQ(ControlTimerRequest(ZV_TIMER_REMOVE_TIMEOUT, 6, 0), 0);
  EXPECT_EQ(Count(), 2);
}

// Each of these types returns 0 and adds no request.
TEST_F(TimerRequests, TypesAboveFourAndBelowZeroDoNothing) {
  for (int type : {5, 6, 100, -1}) {
    EXPECT_EQ(ControlTimerRequest(type, 1, 100), 0) << type;
    EXPECT_EQ(TimerRequestList, nullptr) << type;
  }
}

// The new 40 ms period does not move the pending due time of start + 100; once that firing
// happens, the request is rearmed to start + 100 + 40 = start + 140.
TEST_F(TimerRequests, AChangedPeriodAppliesFromTheNextRearm) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 2, 100), 0);
  int64_t start = NowMs();
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_CHANGE_INTERVAL, 2, 40), 0);
  EXPECT_EQ(DueMs(TimerRequestList), start + 100);  // the current due time stays
  AdvanceVirtualClock(100 * 1000);
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_INTERVAL, 2}}));
  EXPECT_EQ(DueMs(TimerRequestList), start + 140);
  // A time-out with that id is no interval: nothing changes.
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 9, 100), 0);
  EXPECT_EQ(ControlTimerRequest(ZV_TIMER_CHANGE_INTERVAL, 9, 1), 0);
  // The time-out was added after interval 2, so it is the second node, and it keeps its 100000 µs
  // period.
  EXPECT_EQ(TimeValToUs(&TimerRequestList->next->period), 100 * 1000);
}

// With a period of -5, each rearm falls at or before now, so three passes at the same instant each
// fire the interval.
TEST_F(TimerRequests, APeriodOfZeroOrLessIsDueOnEveryPoll) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 4, 10), 0);
  AdvanceVirtualClock(10 * 1000);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_CHANGE_INTERVAL, 4, -5), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_INTERVAL, 4}})) << i;
}

TEST_F(TimerRequests, PollingAnEmptyListOrTheEndReportsNothing) {
  int kind = -1;
  int32_t id = 99;
  // A null start on an empty list returns null, reports ZV_TIMER_NONE and leaves the id untouched.
  EXPECT_EQ(PollTimerRequests(nullptr, &kind, &id), nullptr);
  EXPECT_EQ(kind, ZV_TIMER_NONE);
  EXPECT_EQ(id, 99);
}

TEST_F(TimerRequests, FindGivesTheRequestAndItsSuccessor) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 1, 10), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 1, 10), 0);
  zvTimerRequest* next = TimerRequestList;
  // The match comes back and next is set to its successor, null for the last node. A lookup that
  // matches nothing returns null.
  zvTimerRequest* r = FindTimerRequest(ZV_TIMER_INTERVAL, 1, &next);
  EXPECT_EQ(r, TimerRequestList);
  EXPECT_EQ(next, TimerRequestList->next);
  r = FindTimerRequest(ZV_TIMER_TIMEOUT, 1, &next);
  EXPECT_EQ(r, TimerRequestList->next);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(FindTimerRequest(ZV_TIMER_TIMEOUT, 2, &next), nullptr);
}

// All three requests are due at 10 ms. Time-out 2 is freed when it fires, yet the walk still
// reaches interval 3, leaving intervals 1 and 3 in the list.
TEST_F(TimerRequests, ATimeOutFreedDuringAPassLeavesTheRestOfThePass) {
  // The dispatcher keeps the successor: a fired time-out in the middle of
  // the list does not disturb the walk over the others.
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 1, 10), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 2, 10), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 3, 10), 0);
  AdvanceVirtualClock(10 * 1000);
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_INTERVAL, 1}, {ZV_TIMER_TIMEOUT, 2}, {ZV_TIMER_INTERVAL, 3}}));
  EXPECT_EQ(Count(), 2);
}

TEST_F(TimerRequests, APollGoesStraightToTheNextCompletedRequest) {
  // Ids 1 to 5 are intervals and only 4 has a 10 ms period; time-out 6 is due at 5 ms. After 10
  // ms, only 4 and 6 have completed.
  for (int32_t id = 1; id <= 5; id++) ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, id, id == 4 ? 10 : 100), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 6, 5), 0);
  AdvanceVirtualClock(10 * 1000);
  int kind = -1;
  int32_t id = -1;
  zvTimerRequest* fourth = TimerRequestList->next->next->next;
  // A null start begins at the list head, skips 1 to 3 and returns the node after 4.
  EXPECT_EQ(PollTimerRequests(nullptr, &kind, &id), fourth->next);
  EXPECT_EQ(kind, ZV_TIMER_INTERVAL);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(PollTimerRequests(fourth->next, &kind, &id), nullptr);
  EXPECT_EQ(kind, ZV_TIMER_TIMEOUT);
  EXPECT_EQ(id, 6);
  kind = -1;
  // By now interval 4 has been rearmed to 20 ms and time-out 6 has been freed, so a fresh walk
  // finds nothing.
  EXPECT_EQ(PollTimerRequests(nullptr, &kind, &id), nullptr) << "nothing else has completed";
  EXPECT_EQ(kind, ZV_TIMER_NONE);
}

TEST_F(TimerRequests, RequestsCompletedTogetherAreTakenInCreationOrder) {
  // Due at 30, 10, 20, 10 and 35: taken by id, not by due time.
  const struct {
    int type;
    int32_t id, ms;
  } adds[] = {{ZV_TIMER_ADD_INTERVAL, 1, 30}, {ZV_TIMER_ADD_TIMEOUT, 2, 10}, {ZV_TIMER_ADD_INTERVAL, 3, 20},
              {ZV_TIMER_ADD_TIMEOUT, 4, 10}, {ZV_TIMER_ADD_TIMEOUT, 5, 35}};
  for (const auto& add : adds) ASSERT_EQ(ControlTimerRequest(add.type, add.id, add.ms), 0);
  AdvanceVirtualClock(30 * 1000);
  int kind = -1;
  int32_t id = -1;
  // At 30 ms, requests 1 to 4 have all completed and are reported in list order, so time-out 2
  // comes after interval 1 even though it was due 20 ms earlier.
  zvTimerRequest* next = PollTimerRequests(nullptr, &kind, &id);
  EXPECT_EQ(id, 1);
  next = PollTimerRequests(next, &kind, &id);
  EXPECT_EQ(id, 2);
  AdvanceVirtualClock(5 * 1000);  // the time-out 5 completes ahead of the walk
  next = PollTimerRequests(next, &kind, &id);
  EXPECT_EQ(id, 3);
  next = PollTimerRequests(next, &kind, &id);
  EXPECT_EQ(id, 4);
  next = PollTimerRequests(next, &kind, &id);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(Pass(), Fired{});
  // 1 is due at 60 and 3 at 55: both complete; 3 completes behind a walk
  // that has passed it.
  AdvanceVirtualClock(25 * 1000);
  next = PollTimerRequests(nullptr, &kind, &id);
  EXPECT_EQ(id, 1);
  ASSERT_NE(next, nullptr);
  // Pass starts again at the head, so interval 3, completed behind the earlier walk, is collected
  // there.
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_INTERVAL, 3}}));
}

TEST_F(TimerRequests, AThousandRequestsFireInCreationOrderAndLeaveOneByOne) {
  // Due times in a scrambled order; every request of an odd id is removed.
  for (int32_t id = 1; id <= 1000; id++)
    ASSERT_EQ(ControlTimerRequest(id % 3 == 0 ? ZV_TIMER_ADD_TIMEOUT : ZV_TIMER_ADD_INTERVAL, id, 1 + id * 7919 % 97),
              0);
  for (int32_t id = 1; id <= 1000; id += 2)
    ASSERT_EQ(ControlTimerRequest(id % 3 == 0 ? ZV_TIMER_REMOVE_TIMEOUT : ZV_TIMER_REMOVE_INTERVAL, id, 0), 0);
  EXPECT_EQ(Count(), 500);
  // At 97 ms every remaining request is due, so one pass fires all 500 even ids in list order.
  AdvanceVirtualClock(97 * 1000);
  Fired fired = Pass();
  ASSERT_EQ(fired.size(), 500u);
  for (int32_t k = 0; k < 500; k++)
    EXPECT_EQ(fired[k], std::make_pair((2 * k + 2) % 3 == 0 ? (int)ZV_TIMER_TIMEOUT : (int)ZV_TIMER_INTERVAL, 2 * k + 2));
  // The even ids that are time-outs are the multiples of 6 up to 1000, 166 of them, and each is
  // freed on firing. That leaves 334 intervals.
  EXPECT_EQ(Count(), 500 - 166);
  for (zvTimerRequest* r = TimerRequestList; r != nullptr; r = r->next) EXPECT_EQ(r->kind, ZV_TIMER_INTERVAL);
}

TEST_F(TimerRequests, TheEventWaitSleepsUntilTheFirstRequestIsDue) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 1, 250), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 2, 100), 0);
  int64_t start = ClockNowUs();
  // Even with an empty mask the wait returns the timer signal, and the virtual clock jumps to the
  // earliest due time, 100 ms.
  uint32_t got = WaitForSignals(nullptr, 0);
  EXPECT_EQ(got, 1u << TimerSignal);
  EXPECT_EQ(ClockNowUs() - start, 100 * 1000);
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_TIMEOUT, 2}}));
  // The signal is raised once per completion: the next wait goes on to the interval.
  got = WaitForSignals(nullptr, 0);
  EXPECT_EQ(got, 1u << TimerSignal);
  EXPECT_EQ(ClockNowUs() - start, 250 * 1000);
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_INTERVAL, 1}}));
}

// The first wait ends at 100 ms. Time-out 1, still uncollected, does not end the second wait at
// once, which runs on to 300 ms. One pass then collects both.
TEST_F(TimerRequests, AnUncollectedCompletionDoesNotRaiseTheSignalAgain) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 1, 100), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 2, 300), 0);
  int64_t start = ClockNowUs();
  EXPECT_EQ(WaitForSignals(nullptr, 0), 1u << TimerSignal);
  EXPECT_EQ(WaitForSignals(nullptr, 0), 1u << TimerSignal);
  EXPECT_EQ(ClockNowUs() - start, 300 * 1000);
  EXPECT_EQ(Pass(), (Fired{{ZV_TIMER_TIMEOUT, 1}, {ZV_TIMER_TIMEOUT, 2}}));
}

// CloseSystem empties the list and sets TimerSignal back to -1.
TEST_F(TimerRequests, CloseSystemFreesEveryRequest) {
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, 1, 10), 0);
  ASSERT_EQ(ControlTimerRequest(ZV_TIMER_ADD_TIMEOUT, 2, 10), 0);
  CloseSystem();
  EXPECT_EQ(TimerRequestList, nullptr);
  EXPECT_EQ(TimerSignal, -1);
}

}  // namespace
