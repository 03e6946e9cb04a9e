// The system time, from the host's monotonic clock.
#include "player/platform/system_time.h"

#include <ctime>

void GetSystemTime(zvTimeVal* tv) {
  timespec ts;
  // The monotonic clock does not move when the wall-clock time is changed.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  tv->seconds = uint32_t(ts.tv_sec);
  tv->microseconds = uint32_t(ts.tv_nsec / 1000);
}

// Each side is cut to whole milliseconds before subtracting: 1.0009 s minus 1.0001 s gives 0.
int64_t TimeValDiffMs(const zvTimeVal* a, const zvTimeVal* b) {
  int64_t am = int64_t(a->seconds) * 1000 + a->microseconds / 1000;
  int64_t bm = int64_t(b->seconds) * 1000 + b->microseconds / 1000;
  return am - bm;
}
