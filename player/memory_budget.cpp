// Choosing the script's memory budget.
#include "player/memory_budget.h"

#include <cstdio>

#include "platform/system/setting_values.h"
#include "vm/state.h"

// Accepts decimal digits only, so an empty or null text, a sign, a blank or a unit suffix all
// fail. The test before each step keeps n*10 within 64 bits, and the check after the loop keeps
// n<<20 from losing high bits.
static bool ParseMebibytes(const char* text, uint64_t* bytes) {
  if (text == nullptr || *text == '\0') return false;
  uint64_t n = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9' || n > (UINT64_MAX >> 20) / 10) return false;
    n = n * 10 + uint64_t(*p - '0');
  }
  if (n > (UINT64_MAX >> 20)) return false;
  *bytes = n << 20;
  return true;
}

// A readable setting always wins, "0" included. Otherwise the share is taken after dividing, which
// keeps it from overflowing: 8589934592 available bytes / 100 * 50 = 4294967250 bytes, reported as
// 4095 MiB. The setting is reported only when one was given but could not be read.
uint64_t ChooseMemoryBudget(const char* setting, uint64_t availableBytes) {
  uint64_t bytes;
  if (ParseMebibytes(setting, &bytes)) return bytes;
  bytes = availableBytes / 100 * ZV_MEMORY_BUDGET_SHARE_PERCENT;
  if (setting != nullptr && *setting != '\0') {
    char instead[64];
    std::snprintf(instead, sizeof instead, "using %llu MiB", (unsigned long long)(bytes >> 20));
    ReportSettingValue("ZV_MEMORY_BUDGET", setting, "a whole number of MiB", instead);
  }
  return bytes;
}

// A release always succeeds. A charge succeeds only when VmChargeMemory says so.
bool ChargeScriptMemory(void* L, uint64_t bytes, int release) {
  if (!release) return VmChargeMemory(static_cast<VmThread*>(L), bytes);
  VmReleaseMemory(static_cast<VmThread*>(L), bytes);
  return true;
}
