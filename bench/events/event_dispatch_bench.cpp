// 100,000 key presses queued and dispatched to a script's OnKeyDown
// handler (message table, protected call, queue removal), beside 100,000
// plain script calls of the same function with a message table made once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/pixels/beside.h"
#include "libs/event_state.h"
#include "libs/libraries.h"
#include "player/broker.h"
#include "player/event_queue.h"
#include "player/library_table.h"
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
  ZvcOutput out;
  std::string error;
  std::string loop = "for i = 1, " + std::to_string(kEvents) + " do cb(msg) end\n";
  CompileScript(loop, "@peer", options, &out, &error);
  auto ours = [L] {
    for (int done = 0; done < kEvents; done += kBatch) {
      for (int k = 0; k < kBatch; k++) QueueEvent(ZV_EVENT_KEY, 1, 0, 'a');
      int ran = 0;
      DispatchEvents(L, 0, &ran);
    }
  };
  auto peer = [L, &out] {
    WholeChunk data{&out.chunk, false};
    VmLoadChunk(L, ReadWholeChunk, &data, "=peer");
    VmProtectedCall(L, 0, 0, 0);
  };
  TimeBeside(state, "script_call", ours, peer);
  PlayerLibraries.cleanup(L);
  FreeRuntimeLists();
  VmClose(L);
}
BENCHMARK(BM_KeyEventsToCallback)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
