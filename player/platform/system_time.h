// The system time as seconds and microseconds.
#pragma once

#include <cstdint>

struct zvTimeVal {
  uint32_t seconds;
  uint32_t microseconds;
};

void GetSystemTime(zvTimeVal* tv);
// a - b in whole milliseconds.
int64_t TimeValDiffMs(const zvTimeVal* a, const zvTimeVal* b);
