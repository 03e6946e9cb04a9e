// Fuzz target: fuzzed code, register counts and constants wrapped in a valid
// chunk (see BuildStructuredChunk) so that every input reaches the verifier.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vm/chunk_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = BuildStructuredChunk(data, size);
  FuzzBlockReader reader{bytes.data(), bytes.size(), 0, 0, {}};
  VmThread* L = VmOpen();
  if (L == nullptr) return 0;
  if (VmLoadChunk(L, ReadFuzzBlocks, &reader, "=fuzz") == 0) ExerciseLoadedChunk(L);
  VmClose(L);
  return 0;
}
