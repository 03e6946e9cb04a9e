// Whole-number arguments for positions, lengths and sizes: the number
// truncated toward zero into 64 bits, so that every check on it is made
// without wrapping. NaN reads as the engine's integer rule reads it
// (-2147483648); values beyond any file or block size are clamped.
#pragma once

#include <cmath>
#include <cstdint>

#include "vm/aux.h"

inline int64_t WholeNumber(double d) {
  if (std::isnan(d)) return INT32_MIN;
  if (d > 9.0e15) return int64_t(9.0e15);
  if (d < -9.0e15) return int64_t(-9.0e15);
  return int64_t(d);
}

inline int64_t CheckWholeArg(VmThread* L, int index) { return WholeNumber(CheckNumberArg(L, index)); }

// Absent: def; present: as CheckWholeArg.
inline int64_t GetOptionalWholeArg(VmThread* L, int index, int64_t def) {
  return VmGetTop(L) >= index ? CheckWholeArg(L, index) : def;
}
