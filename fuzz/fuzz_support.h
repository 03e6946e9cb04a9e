// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vm/state.h"

// Delivers the input in blocks of blockSize bytes (0: all at once), each one
// a copy that the next call overwrites.
struct FuzzBlockReader {
  const uint8_t* data;
  size_t size;
  size_t blockSize;
  size_t position;
  std::vector<char> scratch;
};
const char* ReadFuzzBlocks(VmThread* L, void* data, size_t* size);

// Works on a successfully loaded chunk (the closure on top of the stack): the
// variable-name walk at every position of every function, the listing, and
// collections with the functions alive.
void ExerciseLoadedChunk(VmThread* L);
