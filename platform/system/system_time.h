// The system time as seconds and microseconds, and the time-value helpers.
#pragma once

#include <cstdint>

struct zvTimeVal {
  uint32_t seconds;
  uint32_t microseconds;  // 0..999999 in every value these functions make
};

// The time of the clock seam (the monotonic or the virtual clock).
void GetSystemTime(zvTimeVal* tv);
// dest -= src and dest += src; the seconds wrap like the unsigned 32-bit
// field they are, the microseconds stay in 0..999999.
void SubtractTimeVal(zvTimeVal* dest, const zvTimeVal* src);
void AddTimeVal(zvTimeVal* dest, const zvTimeVal* src);
// a - b in whole milliseconds.
int64_t TimeValDiffMs(const zvTimeVal* a, const zvTimeVal* b);
// {ms / 1000, (ms mod 1000) * 1000}; a negative ms gives the zero time.
zvTimeVal TimeValFromMs(int32_t ms);
// Between a time value and the clock's microseconds.
int64_t TimeValToUs(const zvTimeVal* tv);
zvTimeVal TimeValFromUs(int64_t us);
