// 100,000 key presses queued and dispatched to a script's OnKeyDown
// handler (queue entry, message table, protected call), beside 100,000
// plain script calls of the same function, in one run: the named peer
// passes it a message table made by the call (as the dispatcher does), and
// a second one a table made once, reported as ratio_reused_table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/events/bench_machine.h"
#include "bench/pixels/beside.h"
#include "libs/event/event_state.h"

enum { kEvents = 100000, kBatch = 250 };

static void BM_KeyEventsToCallback(benchmark::State& state) {
  VmThread* L = OpenBenchMachine();
  // The callback does what a small handler does: looks at the key and counts.
  bool ready = RunSource(L, R"(
n = 0
function cb(m) if m.key == "a" then n = n + 1 end end
InstallEventHandler({onkeydown = cb})
msg = {action = "OnKeyDown", key = "a"}
)");
  if (!ready) {
    state.SkipWithError("the script does not run");
    return;
  }
  ZvcOptions options;
  ZvcOutput out, reused;
  std::string error;
  std::string count = std::to_string(kEvents);
  CompileScript("for i = 1, " + count + " do cb({action = \"OnKeyDown\", key = \"a\"}) end\n", "@peer", options, &out,
                &error);
  CompileScript("for i = 1, " + count + " do cb(msg) end\n", "@reused", options, &reused, &error);
  auto ours = [L] {
    for (int done = 0; done < kEvents; done += kBatch) {
      for (int k = 0; k < kBatch; k++) QueueEvent(ZV_EVENT_KEY, 1, 0, 'a');
      int ran = 0;
      DispatchEvents(L, 0, &ran);
    }
  };
  auto runChunk = [L](const std::vector<uint8_t>& chunk) { RunBenchChunk(L, chunk); };
  TimeBeside(state, "script_call", ours, [&] { runChunk(out.chunk); });
  double ourUs = double(state.counters["ratio"]) * double(state.counters["script_call_us"]);
  int64_t runs = state.iterations();
  auto t0 = std::chrono::steady_clock::now();
  for (int64_t k = 0; k < runs; k++) runChunk(reused.chunk);
  double reusedUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / double(runs);
  state.counters["reused_table_us"] = reusedUs;
  state.counters["ratio_reused_table"] = ourUs / reusedUs;
  CloseBenchMachine(L);
}
BENCHMARK(BM_KeyEventsToCallback)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
