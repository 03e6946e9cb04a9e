// 100,000 key presses queued and dispatched to a script's OnKeyDown
// handler (queue entry, message table, protected call), beside 100,000
// plain script calls of the same function, in one run: the named peer
// passes it a message table made by the call (as the dispatcher does), and
// a second one a table made once, reported as ratio_reused_table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/library_table.h"
#include "bench/pixels/beside.h"
#include "libs/event/event_state.h"
#include "libs/libraries.h"
#include "player/broker.h"
#include "player/event_queue.h"
#include "player/runtime.h"
#include "tools/zvc/zvc.h"
#include "vm/api.h"
#include "vm/chunk_loader.h"

enum { kEvents = 100000, kBatch = 250 };

namespace {

struct WholeChunk {
  const std::vector<uint8_t>* bytes;
  bool done;
};

const char* ReadWholeChunk(VmThread*, void* data, size_t* size) {
  WholeChunk* c = static_cast<WholeChunk*>(data);
  *size = c->done ? 0 : c->bytes->size();
  c->done = true;
  return *size != 0 ? reinterpret_cast<const char*>(c->bytes->data()) : nullptr;
}

// Compiles and runs source on L; false when either fails.
bool RunSource(VmThread* L, const std::string& source) {
  ZvcOptions options;
  AddLibraryConstants(&options.constants);
  ZvcOutput out;
  std::string error;
  if (CompileScript(source, "@bench", options, &out, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  WholeChunk data{&out.chunk, false};
  if (VmLoadChunk(L, ReadWholeChunk, &data, "=bench") != 0) return false;
  return VmProtectedCall(L, 0, 0, 0) == 0;
}

}  // namespace

static void BM_KeyEventsToCallback(benchmark::State& state) {
  VmThread* L = VmOpen();
  ResetBroker();
  InstallRuntimeHooks();
  CreateEventQueue();
  for (int i = 0; i < PlayerLibraries.count; i++) {
    VmPushValue(L, VM_GLOBALSINDEX);
    PlayerLibraries.libraries[i].open(L);
    VmSetTop(L, 0);
  }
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
  auto runChunk = [L](const std::vector<uint8_t>& chunk) {
    WholeChunk data{&chunk, false};
    VmLoadChunk(L, ReadWholeChunk, &data, "=peer");
    VmProtectedCall(L, 0, 0, 0);
  };
  TimeBeside(state, "script_call", ours, [&] { runChunk(out.chunk); });
  double ourUs = double(state.counters["ratio"]) * double(state.counters["script_call_us"]);
  int64_t runs = state.iterations();
  auto t0 = std::chrono::steady_clock::now();
  for (int64_t k = 0; k < runs; k++) runChunk(reused.chunk);
  double reusedUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / double(runs);
  state.counters["reused_table_us"] = reusedUs;
  state.counters["ratio_reused_table"] = ourUs / reusedUs;
  PlayerLibraries.cleanup(L);
  FreeRuntimeLists();
  VmClose(L);
}
BENCHMARK(BM_KeyEventsToCallback)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
