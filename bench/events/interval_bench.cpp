// 1,000,000 intervals, each set, fired once and cleared, on the virtual
// clock, in one run beside a peer:
// - BM_TimerRequests: the timer requests alone (added, one dispatcher walk
//   that fires every one, removed by kind and id), beside a std::multimap by
//   due time with a hash index by id, doing the same to the same timers;
// - BM_SetIntervalScript: a script's SetInterval for each, one dispatch pass
//   calling each one's function with its message, and ClearInterval for
//   each, beside the same script keeping the functions in a table, calling
//   each with a message table and clearing the table entry by entry
//   ("script_table").
// The periods are spread over 1..97 ms; the clock then moves 97 ms, so that
// every interval is due at once.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/events/bench_machine.h"
#include "bench/pixels/beside.h"
#include "libs/event/event_state.h"
#include "platform/system/clock.h"
#include "platform/system/timer_requests.h"

enum : int32_t { kTimers = 1000000, kLongestMs = 97 };

namespace {

int32_t PeriodMs(int32_t id) { return 1 + id % kLongestMs; }

// The peer: timers by due time, found by id through a hash index.
struct PeerTimers {
  struct Timer {
    int32_t id;
    int64_t periodUs;
  };
  std::multimap<int64_t, Timer> byDue;
  std::unordered_map<int32_t, std::multimap<int64_t, Timer>::iterator> byId;
};

int64_t PeerRound(PeerTimers* t, int64_t nowUs) {
  for (int32_t id = 1; id <= kTimers; id++) {
    int64_t period = int64_t(PeriodMs(id)) * 1000;
    t->byId[id] = t->byDue.emplace(nowUs + period, PeerTimers::Timer{id, period});
  }
  nowUs += int64_t(kLongestMs) * 1000;
  // Every due timer fires once and is re-armed one period on.
  std::vector<PeerTimers::Timer> fired;
  for (auto it = t->byDue.begin(); it != t->byDue.end() && it->first <= nowUs; it = t->byDue.erase(it))
    fired.push_back(it->second);
  int64_t sum = 0;
  for (const PeerTimers::Timer& timer : fired) {
    sum += timer.id;
    t->byId[timer.id] = t->byDue.emplace(nowUs + timer.periodUs, timer);
  }
  for (int32_t id = 1; id <= kTimers; id++) {
    auto found = t->byId.find(id);
    t->byDue.erase(found->second);
    t->byId.erase(found);
  }
  return sum;
}

int64_t OurRound() {
  for (int32_t id = 1; id <= kTimers; id++) ControlTimerRequest(ZV_TIMER_ADD_INTERVAL, id, PeriodMs(id));
  AdvanceVirtualClock(int64_t(kLongestMs) * 1000);
  int64_t sum = 0;
  zvTimerRequest* cursor = nullptr;
  do {
    int kind = ZV_TIMER_NONE;
    int32_t id = 0;
    cursor = PollTimerRequests(cursor, &kind, &id);
    if (kind == ZV_TIMER_INTERVAL) sum += id;
  } while (cursor != nullptr);
  for (int32_t id = 1; id <= kTimers; id++) ControlTimerRequest(ZV_TIMER_REMOVE_INTERVAL, id, 0);
  return sum;
}

}  // namespace

static void BM_TimerRequests(benchmark::State& state) {
  SelectClock(ZV_CLOCK_VIRTUAL);
  const int64_t expected = int64_t(kTimers) * (kTimers + 1) / 2;
  int64_t ourSum = 0, peerSum = 0;
  PeerTimers peer;
  int64_t peerNow = 0;
  TimeBeside(
      state, "multimap", [&] { ourSum = OurRound(); },
      [&] {
        peerSum = PeerRound(&peer, peerNow);
        peerNow += int64_t(kLongestMs) * 1000;
      });
  if (ourSum != expected || peerSum != expected || TimerRequestList != nullptr)
    state.SkipWithError("not every timer fired once and left");
  CloseTimerRequests();
  SelectClock(ZV_CLOCK_MONOTONIC);
}
BENCHMARK(BM_TimerRequests)->Unit(benchmark::kMillisecond);

static void BM_SetIntervalScript(benchmark::State& state) {
  SelectClock(ZV_CLOCK_VIRTUAL);
  VmThread* L = OpenBenchMachine();
  const std::string count = std::to_string(kTimers), longest = std::to_string(kLongestMs);
  std::vector<uint8_t> setUp, set, clear, peerSet, peerFire, peerClear;
  bool ready = RunSource(L, "n = 0\nfunction f(m) n = n + m.id end\nt = {}\n") &&
               CompileBenchScript("n = 0\nfor i = 1, " + count + " do SetInterval(i, f, 1 + i % " + longest + ") end\n",
                                  &set) &&
               CompileBenchScript("for i = 1, " + count + " do ClearInterval(i) end\n", &clear) &&
               CompileBenchScript("n = 0\nfor i = 1, " + count + " do t[i] = f end\n", &peerSet) &&
               CompileBenchScript("for i = 1, " + count + " do t[i]({action = \"Interval\", id = i}) end\n",
                                  &peerFire) &&
               CompileBenchScript("for i = 1, " + count + " do t[i] = nil end\n", &peerClear);
  if (!ready) {
    state.SkipWithError("the script does not run");
    CloseBenchMachine(L);
    return;
  }
  bool ran = true;
  auto fired = [L] {
    VmPushString(L, "n");
    VmGetTable(L, VM_GLOBALSINDEX);
    double n = VmToNumber(L, -1);
    VmPop(L, 1);
    return n;
  };
  const double expected = double(kTimers) * (kTimers + 1) / 2;
  bool oursFired = true, peerFired = true;
  TimeBeside(
      state, "script_table",
      [&] {
        ran = RunBenchChunk(L, set) && ran;
        AdvanceVirtualClock(int64_t(kLongestMs) * 1000);
        int callbackRan = 0;
        DispatchEvents(L, 0, &callbackRan);
        oursFired = fired() == expected && oursFired;
        ran = RunBenchChunk(L, clear) && ran;
      },
      [&] {
        ran = RunBenchChunk(L, peerSet) && RunBenchChunk(L, peerFire) && ran;
        peerFired = fired() == expected && peerFired;
        ran = RunBenchChunk(L, peerClear) && ran;
      });
  if (!ran || !oursFired || !peerFired || !IntervalFuncs.empty() || TimerRequestList != nullptr)
    state.SkipWithError("not every interval fired once and left");
  CloseBenchMachine(L);
  CloseTimerRequests();
  SelectClock(ZV_CLOCK_MONOTONIC);
}
BENCHMARK(BM_SetIntervalScript)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
