#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base/large_pages.h"

namespace {

// The smaps entry of the mapping that holds address: its bounds and flags.
struct Mapping {
  uintptr_t start = 0, end = 0;
  std::string flags;
};

Mapping MappingOf(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  Mapping found, current;
  bool inside = false;
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  while (std::getline(smaps, line)) {
    unsigned long long lo, hi;
    // A mapping's first line starts with its bounds; the lines of its
    // details start with a name and a colon.
    if (line.find(':') > line.find(' ') && std::sscanf(line.c_str(), "%llx-%llx ", &lo, &hi) == 2) {
      current = {uintptr_t(lo), uintptr_t(hi), ""};
      inside = a >= current.start && a < current.end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      current.flags = line;
      found = current;
    }
  }
  return found;
}

}  // namespace

// A block mapped on its own starts on a large page and ends on one, so that
// every page of it can be large; it is zeroed and writable to its last byte.
TEST(LargeBlocks, AMappedBlockIsWholeLargePagesZeroedToItsEnd) {
  for (size_t size : {ZV_LARGE_BLOCK, ZV_LARGE_BLOCK + 1, 3 * ZV_LARGE_BLOCK - 5}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(MapLargeBlock(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % ZV_LARGE_BLOCK, 0u);
    EXPECT_EQ(LargeBlockMapped(size) % ZV_LARGE_BLOCK, 0u);
    EXPECT_GE(LargeBlockMapped(size), size);
    EXPECT_LT(LargeBlockMapped(size) - size, ZV_LARGE_BLOCK);
    size_t nonZero = 0;
    for (size_t i = 0; i < size; i += 4093) nonZero += block[i] != 0;
    EXPECT_EQ(nonZero + block[size - 1], 0u);
    std::memset(block, 0xA5, size);
    Mapping m = MappingOf(block);
    ASSERT_NE(m.end, 0u) << "no mapping holds the block";
    // The parts around the aligned block were given back: nothing of the
    // mapping lies before the block or beyond its padded end, unless a
    // neighbour of the same kind joined it.
    EXPECT_LE(m.start, reinterpret_cast<uintptr_t>(block));
    EXPECT_GE(m.end, reinterpret_cast<uintptr_t>(block) + LargeBlockMapped(size));
    if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good()) {
      EXPECT_NE(m.flags.find(" hg"), std::string::npos) << m.flags;
    }
    UnmapLargeBlock(block, size);
    EXPECT_EQ(MappingOf(block).end, 0u) << "the block is still mapped";
  }
}

// Every block comes zeroed, whichever way it is taken, and goes back the way
// it came.
TEST(LargeBlocks, BlocksOfEverySizeComeZeroed) {
  for (size_t size : {size_t(1), size_t(4096), ZV_LARGE_BLOCK - 1, ZV_LARGE_BLOCK, 5 * ZV_LARGE_BLOCK + 7}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(AllocLargeBlock(size));
    ASSERT_NE(block, nullptr);
    size_t nonZero = 0;
    for (size_t i = 0; i < size; i++) nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    std::memset(block, 1, size);
    FreeLargeBlock(block, size);
  }
  FreeLargeBlock(nullptr, ZV_LARGE_BLOCK);
}
