// Runs of bits in a mask row.
#pragma once

#include <cstdint>
#include <cstring>

#include "gfx/plane.h"

// Sets (or clears) n bits of a mask row from bit column x on.
inline void SetMaskRange(uint8_t* row, int32_t x, int32_t n, bool on) {
  for (; n > 0 && (x & 7); x++, n--) SetMaskBit(row, x, on);
  if (n >= 8) {
    memset(row + (x >> 3), on ? 0xFF : 0, (size_t)(n >> 3));
    x += n & ~7;
    n &= 7;
  }
  for (; n > 0; x++, n--) SetMaskBit(row, x, on);
}
