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

// A valid chunk around fuzzed code, register counts and constants. The
// fuzzed function is nested function 0 of a main function that makes a
// closure of it and calls it.
//
// Input:
//   byte 0   bit 0: little-endian chunk; bits 1-2: line info (0 one per
//            instruction, 1 none, 2 one too few, 3 one too many)
//   byte 1   register count        byte 2  upvalue count
//   byte 3   parameter count       byte 4  vararg flag
//   byte 5   constant count (low 6 bits), then one byte per constant:
//            value % 3 = 0 nil, 1 number (value / 3), 2 string ("k" value / 3)
//   next     nested count (low 2 bits), then one upvalue count per nested
//            function (each a plain return)
//   rest     instructions, 4 bytes each, least significant byte first
std::vector<uint8_t> BuildStructuredChunk(const uint8_t* data, size_t size);
