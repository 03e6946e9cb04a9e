// Fuzz target: any bytes as a chunk. The first byte chooses the reader's
// block size (0: the whole chunk in one block); the rest is the chunk.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "vm/chunk_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FuzzBlockReader reader{data + 1, size - 1, data[0], 0, {}};
  VmThread* L = VmOpen();
  if (L == nullptr) return 0;
  if (VmLoadChunk(L, ReadFuzzBlocks, &reader, "=fuzz") == 0) ExerciseLoadedChunk(L);
  VmClose(L);
  return 0;
}
