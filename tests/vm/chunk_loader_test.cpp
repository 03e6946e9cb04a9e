// The chunk stream: peeking, filling, reading across blocks and the look-ahead
// that checks counts against the input.
#include "vm/chunk_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hands out the given blocks one by one, each through the same scratch
// storage, and counts the calls.
struct Blocks {
  std::vector<std::string> blocks;
  size_t next = 0;
  int calls = 0;
  std::string scratch;
};

const char* ReadBlocks(VmThread*, void* data, size_t* size) {
  Blocks* b = static_cast<Blocks*>(data);
  b->calls++;
  if (b->next == b->blocks.size()) return nullptr;
  b->scratch = b->blocks[b->next++];
  *size = b->scratch.size();
  return b->scratch.data();
}

class ChunkStream : public testing::Test {
 protected:
  void SetUp() override {
    L = VmOpen();
    ASSERT_NE(L, nullptr);
  }
  void TearDown() override {
    VmFreeChunkBuffer(L, &buffer);
    VmClose(L);
  }
  void Open(std::vector<std::string> blocks) {
    input.blocks = std::move(blocks);
    VmStreamInit(&z, L, ReadBlocks, &input, "=stream");
    z.buffer = &buffer;
  }
  std::string ReadString(size_t n) {
    std::string s(n, '?');
    EXPECT_EQ(VmStreamRead(&z, s.data(), n), 0u);
    return s;
  }
  VmThread* L = nullptr;
  Blocks input;
  VmChunkStream z;
  VmChunkBuffer buffer = {nullptr, 0};
};

TEST_F(ChunkStream, PeekDoesNotConsume) {
  Open({"ab", "c"});
  EXPECT_EQ(VmStreamPeek(&z), 'a');
  EXPECT_EQ(VmStreamPeek(&z), 'a');
  EXPECT_EQ(ReadString(3), "abc");
  EXPECT_EQ(VmStreamPeek(&z), -1);
}

TEST_F(ChunkStream, FillReturnsTheFirstByteOfTheNextBlock) {
  Open({"xy", "z"});
  EXPECT_EQ(VmStreamFill(&z), 'x');
  EXPECT_EQ(z.left, 1u);
  EXPECT_EQ(VmStreamFill(&z), 'z');
  EXPECT_EQ(VmStreamFill(&z), -1);
  EXPECT_EQ(VmStreamFill(&z), -1);
  EXPECT_EQ(input.calls, 3);  // not asked again after its end
}

TEST_F(ChunkStream, ReadCrossesBlocksAndReportsWhatIsMissing) {
  Open({"he", "l", "", "lo"});  // an empty block ends the input
  char out[8];
  EXPECT_EQ(VmStreamRead(&z, out, 2), 0u);
  EXPECT_EQ(VmStreamRead(&z, out, 4), 3u);
  EXPECT_EQ(out[0], 'l');
}

TEST_F(ChunkStream, EnsureGathersBlocksWithoutConsuming) {
  Open({"ab", "cd", "ef", "gh"});
  EXPECT_EQ(VmStreamPeek(&z), 'a');
  ASSERT_TRUE(VmStreamEnsure(&z, 5));
  EXPECT_GE(z.left, 5u);
  EXPECT_EQ(std::string(z.position, 5), "abcde");
  EXPECT_EQ(ReadString(3), "abc");
  ASSERT_TRUE(VmStreamEnsure(&z, 4));  // gathers again from inside the buffer
  EXPECT_EQ(ReadString(5), "defgh");
  EXPECT_EQ(VmStreamPeek(&z), -1);
}

TEST_F(ChunkStream, EnsureWithinTheBlockReadsNothingMore) {
  Open({"abcdef", "gh"});
  EXPECT_EQ(VmStreamPeek(&z), 'a');
  ASSERT_TRUE(VmStreamEnsure(&z, 6));
  EXPECT_EQ(input.calls, 1);
  EXPECT_EQ(buffer.bytes, nullptr);
}

TEST_F(ChunkStream, EnsureFailsWhenTheInputIsShorter) {
  Open({"ab", "c"});
  uint64_t before = L->global->allocatedBytes;
  EXPECT_FALSE(VmStreamEnsure(&z, uint64_t(1) << 40));
  EXPECT_LT(L->global->allocatedBytes - before, 1024u);  // grows with the input only
  EXPECT_EQ(ReadString(3), "abc");  // what was gathered can still be read
  EXPECT_FALSE(VmStreamEnsure(&z, 1));
  EXPECT_TRUE(VmStreamEnsure(&z, 0));
}

TEST_F(ChunkStream, EnsureOverManySmallBlocks) {
  std::vector<std::string> blocks;
  std::string all;
  for (int i = 0; i < 3000; i++) {
    blocks.push_back(std::string(1, char('a' + i % 26)));
    all += blocks.back();
  }
  Open(blocks);
  ASSERT_TRUE(VmStreamEnsure(&z, 1000));
  EXPECT_EQ(ReadString(10), all.substr(0, 10));
  ASSERT_TRUE(VmStreamEnsure(&z, 1500));
  EXPECT_EQ(ReadString(2990), all.substr(10));
  EXPECT_EQ(VmStreamPeek(&z), -1);
}

}  // namespace
