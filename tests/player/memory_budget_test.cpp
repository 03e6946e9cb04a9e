// The choice of the script's memory budget: the environment setting in MiB
// when it is a whole number, else the default share of the available memory.
#include <gtest/gtest.h>

#include "player/memory_budget.h"

namespace {

TEST(MemoryBudgetChoice, TheSettingWinsWhenItIsAWholeNumberOfMebibytes) {
  const uint64_t available = uint64_t(8) << 30;
  const uint64_t share = available / 100 * ZV_MEMORY_BUDGET_SHARE_PERCENT;
  struct Case {
    const char* setting;
    uint64_t expected;
  };
  const Case cases[] = {
      {"64", uint64_t(64) << 20},
      {"0", 0},  // no budget
      {"17592186044415", uint64_t(17592186044415) << 20},
      {nullptr, share},
      {"", share},
      {"12x", share},
      {"-5", share},
      {" 5", share},
      {"17592186044416", share},  // beyond 64 bits in bytes
      {"99999999999999999999999", share},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseMemoryBudget(c.setting, available), c.expected) << (c.setting ? c.setting : "(none)");
}

}  // namespace
