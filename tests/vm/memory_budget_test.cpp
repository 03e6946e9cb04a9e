// The script's memory budget: growth past it raises 1000 and changes
// nothing, shrinking and freeing always work, the collector runs early
// enough that garbage does not use the budget up, and the answer to "would
// n more bytes fit" agrees with what the allocator then does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vm/support/store_machine.h"
#include "vm/api.h"
#include "vm/error.h"
#include "vm/table.h"

namespace {

class MemoryBudget : public StoreMachine {
 protected:
  // Runs body protected; its status (0, or the raised code).
  template <typename Body>
  int32_t Run(Body body) {
    struct Call {
      Body* body;
    } call{&body};
    return VmRunProtected(
        L, [](VmThread* L, void* data) { (*static_cast<Call*>(data)->body)(L); }, &call);
  }
  // A budget that leaves room bytes beyond what the machine holds now.
  void LeaveRoom(uint64_t room) { VmSetMemoryBudget(L, Allocated() + room); }
};

TEST_F(MemoryBudget, GrowthPastTheBudgetRaises1000AndChangesNothing) {
  struct Case {
    const char* what;
    size_t bytes;  // of the room of 64 KiB
    int32_t status;
  };
  const Case cases[] = {
      {"a block that fills the room", 65536, 0},
      {"a block one byte larger", 65537, 1000},
      {"a block far larger", size_t(1) << 30, 1000},
  };
  for (const Case& c : cases) {
    LeaveRoom(65536);
    uint64_t before = Allocated();
    void* block = nullptr;
    int32_t status = Run([&](VmThread* L) { block = VmRealloc(L, nullptr, 0, c.bytes); });
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(Allocated(), before + (status == 0 ? c.bytes : 0)) << c.what;
    if (block != nullptr) VmFree(L, block, c.bytes);
    VmSetMemoryBudget(L, 0);
  }
}

TEST_F(MemoryBudget, ATableThatCannotGrowStaysAsItWas) {
  VmTable* t = NewTable(0);
  for (int i = 1; i <= 8; i++) *VmTableSetInt(L, t, i) = Num(i * 10);
  LeaveRoom(64);
  int32_t status = Run([&](VmThread* L) {
    for (int i = 9; i <= 100000; i++) *VmTableSetInt(L, t, i) = Num(i * 10);
  });
  EXPECT_EQ(status, 1000);
  EXPECT_LE(Allocated(), L->global->memoryBudget);
  VmSetMemoryBudget(L, 0);
  for (int i = 1; i <= 8; i++) {
    const VmValue* v = VmTableGetInt(t, i);
    ASSERT_EQ(v->tag, VM_TNUMBER) << i;
    EXPECT_EQ(v->n, i * 10) << i;
  }
}

TEST_F(MemoryBudget, ShrinkingAndFreeingWorkPastTheBudget) {
  void* block = VmRealloc(L, nullptr, 0, 100000);
  VmSetMemoryBudget(L, (Allocated() - 100000) / 2);  // beyond it even without the block
  void* smaller = nullptr;
  EXPECT_EQ(Run([&](VmThread* L) { smaller = VmRealloc(L, block, 100000, 1000); }), 0);
  ASSERT_NE(smaller, nullptr);
  EXPECT_EQ(Run([&](VmThread* L) { VmFree(L, smaller, 1000); }), 0);
  EXPECT_EQ(Run([&](VmThread* L) { VmRealloc(L, nullptr, 0, 16); }), 1000);
  VmSetMemoryBudget(L, 0);
}

// Strings made and dropped again and again, many times the room in all:
// the collector frees them before the budget is reached.
TEST_F(MemoryBudget, GarbageIsCollectedBeforeTheBudgetIsReached) {
  LeaveRoom(uint64_t(1) << 20);
  std::string text(65536, 'g');
  int32_t status = Run([&](VmThread* L) {
    for (int i = 0; i < 200; i++) {
      text[0] = char('a' + i % 26);
      text[1] = char('a' + i / 26);
      VmPushStringLen(L, text.data(), text.size());
      VmPop(L, 1);
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_LE(Allocated(), L->global->memoryBudget);
  VmSetMemoryBudget(L, 0);
}

TEST_F(MemoryBudget, FitsAgreesWithTheAllocator) {
  LeaveRoom(4096);
  EXPECT_TRUE(VmMemoryFits(L, 0));
  EXPECT_TRUE(VmMemoryFits(L, 4096));
  EXPECT_FALSE(VmMemoryFits(L, 4097));
  VmSetMemoryBudget(L, 0);
  EXPECT_TRUE(VmMemoryFits(L, uint64_t(1) << 31));
  EXPECT_FALSE(VmMemoryFits(L, uint64_t(1) << 32));  // past the largest block, budget or not
}

// Bytes held outside the machine (pictures) share the budget: while they
// are charged the machine cannot have them, and a charge that does not fit
// is refused whole.
TEST_F(MemoryBudget, ChargedBytesShareTheBudget) {
  LeaveRoom(65536);
  EXPECT_TRUE(VmChargeMemory(L, 60000));
  EXPECT_FALSE(VmMemoryFits(L, 8192));
  EXPECT_FALSE(VmChargeMemory(L, 8192));
  EXPECT_EQ(L->global->chargedBytes, 60000u);
  VmReleaseMemory(L, 60000);
  EXPECT_TRUE(VmMemoryFits(L, 8192));
  EXPECT_TRUE(VmChargeMemory(L, 65536));
  VmReleaseMemory(L, 1u << 30);  // more than was charged: nothing is left
  EXPECT_EQ(L->global->chargedBytes, 0u);
  EXPECT_TRUE(VmChargeMemory(L, 60000));
  EXPECT_EQ(Run([](VmThread* L) { VmRealloc(L, nullptr, 0, 8192); }), 1000);
  VmReleaseMemory(L, 60000);
  VmSetMemoryBudget(L, 0);
  EXPECT_TRUE(VmChargeMemory(L, uint64_t(1) << 40));  // no budget: nothing refused
  VmReleaseMemory(L, uint64_t(1) << 40);
}

}  // namespace
