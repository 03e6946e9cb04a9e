// Tables made with a small hash part keep their nodes in the allocation of
// their record: they hold and find every entry through growth, and a
// collection gives back exactly the bytes they took.
#include <gtest/gtest.h>

#include "tests/vm/support/store_machine.h"
#include "vm/table.h"

namespace {

class SmallTable : public StoreMachine {
 protected:
  // Collects until the machine's own buffers have shrunk as far as they go.
  uint64_t SettledAllocation() {
    uint64_t last;
    do {
      last = Allocated();
      EXPECT_EQ(Run([&] { VmCollectGarbage(L); }), 0);
    } while (Allocated() != last);
    return last;
  }
};

TEST_F(SmallTable, EntriesSurviveGrowthAndTheBytesComeBack) {
  for (int arraySize : {0, 2}) {
    for (int log2 : {0, 1, 2, 3}) {
      for (int count : {0, 1, 2, 4, 5, 40}) {
        SCOPED_TRACE(testing::Message() << "array " << arraySize << " log2 " << log2 << " keys " << count);
        uint64_t before = SettledAllocation();
        VmTable* t = NewTable(1, arraySize, log2);
        EXPECT_EQ(VmTableNodeCount(t), 1 << log2);
        // Keys that are not integers live in the hash part.
        for (int k = 0; k < count; k++) {
          VmValue key = Num(k + 0.5);
          ASSERT_EQ(Run([&] { *VmTableSet(L, t, &key) = Num(k); }), 0);
        }
        if (count > (1 << log2)) { EXPECT_GT(VmTableNodeCount(t), 1 << log2); }
        for (int k = 0; k < count; k++) {
          VmValue key = Num(k + 0.5);
          EXPECT_EQ(VmTableGet(t, &key)->n, k);
        }
        VmSetNil(S(1));
        EXPECT_EQ(SettledAllocation(), before);
      }
    }
  }
}

}  // namespace
