// Fuzz target: runs the code the verifier accepts. Inputs are built as for
// the verifier target (see BuildStructuredChunk); a chunk that loads is called
// in a protected call and stopped after a budget of instructions, within a
// memory budget and a budget of bytes allocated in all (one table
// constructor may ask for a million slots, cleared, as one instruction). Any
// read or write outside the frame's registers, the constants or the code
// shows up under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vm/call.h"
#include "vm/chunk_loader.h"
#include "vm/debug.h"

namespace {

enum { HOOK_PERIOD = 1000, HOOK_BUDGET = 50 };
// The scripts' memory budget, well inside the fuzzer's memory limit: a
// script that builds ever larger strings or tables meets the out-of-memory
// error instead.
constexpr uint64_t MEMORY_BUDGET = uint64_t(256) << 20;
// All the bytes one run may allocate: two of the largest table
// constructors, well under a second even on a busy machine.
constexpr int64_t ALLOCATION_BUDGET = int64_t(32) << 20;
int hookCalls;

// Stops the script before its next instruction once the budget is spent.
void StopAfterBudget(VmThread*, VmDebugRecord*) {
  if (++hookCalls >= HOOK_BUDGET) vmEngine.QuitFlag = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = BuildStructuredChunk(data, size);
  FuzzBlockReader reader{bytes.data(), bytes.size(), 0, 0, {}};
  VmThread* L = VmOpen();
  if (L == nullptr) return 0;
  VmSetMemoryBudget(L, MEMORY_BUDGET);
  if (VmLoadChunk(L, ReadFuzzBlocks, &reader, "=fuzz") == 0) {
    hookCalls = 0;
    VmSetHook(L, StopAfterBudget, VM_MASK_COUNT, HOOK_PERIOD);
    vmAllocBytesLeft = ALLOCATION_BUDGET;
    VmProtectedCall(L, 0, 0, 0);
    vmAllocBytesLeft = -1;
  }
  VmClose(L);
  return 0;
}
