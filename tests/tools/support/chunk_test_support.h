// Shared helpers of the chunk tests: a machine per test, loading bytes in
// blocks of any size, and the listing of the loaded main function.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vm/object.h"
#include "vm/state.h"

class ChunkMachineTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads the bytes, delivered in blocks of blockSize (0: all in one block);
  // returns the load's code.
  int32_t Load(const std::vector<uint8_t>& bytes, size_t blockSize = 0);
  // The prototype of the script closure on top of the stack.
  VmProto* TopProto();
  // The disassembly of TopProto().
  std::string TopListing();
  VmThread* L = nullptr;
};

// Every block the reader hands out is a copy that the next call overwrites,
// so a loader that kept a pointer into an old block would read other bytes.
struct ChunkBlockReader {
  const std::vector<uint8_t>* bytes;
  size_t blockSize;  // 0: everything at once
  size_t position = 0;
  std::vector<char> scratch{};
  int calls = 0;
};
const char* ReadChunkBlocks(VmThread* L, void* data, size_t* size);
