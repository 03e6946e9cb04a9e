// The system time and the time-value helpers.
#include "platform/system/system_time.h"

#include "platform/system/clock.h"

int64_t TimeValToUs(const zvTimeVal* tv) { return int64_t(tv->seconds) * 1000000 + tv->microseconds; }

// Division truncates toward zero, so a negative remainder is borrowed from the seconds: -1500000
// gives -1 and -500000, then -2 and 500000. The seconds then wrap as an unsigned 32-bit value,
// here to 4294967294.
zvTimeVal TimeValFromUs(int64_t us) {
  int64_t seconds = us / 1000000;
  int64_t micro = us % 1000000;
  if (micro < 0) {
    micro += 1000000;
    seconds -= 1;
  }
  return zvTimeVal{uint32_t(uint64_t(seconds)), uint32_t(micro)};
}

void GetSystemTime(zvTimeVal* tv) { *tv = TimeValFromUs(ClockNowUs()); }

void SubtractTimeVal(zvTimeVal* dest, const zvTimeVal* src) {
  *dest = TimeValFromUs(TimeValToUs(dest) - TimeValToUs(src));
}

void AddTimeVal(zvTimeVal* dest, const zvTimeVal* src) { *dest = TimeValFromUs(TimeValToUs(dest) + TimeValToUs(src)); }

// Each time is cut to whole milliseconds before subtracting, so {0, 1999} minus {0, 1001} gives 0.
int64_t TimeValDiffMs(const zvTimeVal* a, const zvTimeVal* b) {
  int64_t am = int64_t(a->seconds) * 1000 + a->microseconds / 1000;
  int64_t bm = int64_t(b->seconds) * 1000 + b->microseconds / 1000;
  return am - bm;
}

zvTimeVal TimeValFromMs(int32_t ms) {
  if (ms < 0) return zvTimeVal{0, 0};
  return zvTimeVal{uint32_t(ms / 1000), uint32_t(ms % 1000) * 1000};
}
