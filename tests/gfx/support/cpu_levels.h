// Running a check once per vector level the processor has, so that the
// plain loops and every wide path are compared with the same rule.
#pragma once

#include <gtest/gtest.h>

#include "gfx/cpu_level.h"

// Runs fn(level) for each level up to the one found, then lifts the cap.
template <typename Fn>
void ForEachCpuLevel(Fn fn) {
  LimitCpuLevel(-1);
  int32_t top = CpuLevel();
  for (int32_t level = ZV_CPU_BASE; level <= top; level++) {
    LimitCpuLevel(level);
    SCOPED_TRACE(::testing::Message() << "vector level " << level);
    fn(level);
  }
  LimitCpuLevel(-1);
}
