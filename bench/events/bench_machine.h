// A machine with every library of the player open, for the event
// benchmarks: scripts are compiled with the library constants and run in it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/library_table.h"
#include "libs/libraries.h"
#include "player/broker.h"
#include "player/event_queue.h"
#include "player/runtime.h"
#include "tools/zvc/zvc.h"
#include "vm/api.h"
#include "vm/chunk_loader.h"

struct zvWholeChunk {
  const std::vector<uint8_t>* bytes;
  bool done;
};

inline const char* ReadWholeChunk(VmThread*, void* data, size_t* size) {
  zvWholeChunk* c = static_cast<zvWholeChunk*>(data);
  *size = c->done ? 0 : c->bytes->size();
  c->done = true;
  return *size != 0 ? reinterpret_cast<const char*>(c->bytes->data()) : nullptr;
}

// Compiles source; false (and the compiler's message) when it fails.
inline bool CompileBenchScript(const std::string& source, std::vector<uint8_t>* chunk) {
  ZvcOptions options;
  AddLibraryConstants(&options.constants);
  ZvcOutput out;
  std::string error;
  if (CompileScript(source, "@bench", options, &out, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  *chunk = out.chunk;
  return true;
}

// Runs a compiled chunk on L; false when it fails.
inline bool RunBenchChunk(VmThread* L, const std::vector<uint8_t>& chunk) {
  zvWholeChunk data{&chunk, false};
  if (VmLoadChunk(L, ReadWholeChunk, &data, "=bench") != 0) return false;
  return VmProtectedCall(L, 0, 0, 0) == 0;
}

// Compiles and runs source on L; false when either fails.
inline bool RunSource(VmThread* L, const std::string& source) {
  std::vector<uint8_t> chunk;
  return CompileBenchScript(source, &chunk) && RunBenchChunk(L, chunk);
}

inline VmThread* OpenBenchMachine() {
  VmThread* L = VmOpen();
  ResetBroker();
  InstallRuntimeHooks();
  CreateEventQueue();
  for (int i = 0; i < PlayerLibraries.count; i++) {
    VmPushValue(L, VM_GLOBALSINDEX);
    PlayerLibraries.libraries[i].open(L);
    VmSetTop(L, 0);
  }
  return L;
}

inline void CloseBenchMachine(VmThread* L) {
  PlayerLibraries.cleanup(L);
  FreeRuntimeLists();
  VmClose(L);
}
