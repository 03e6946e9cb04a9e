// Remainders by a divisor that stays the same for many dividends, without a
// division instruction: the divisor's magic number, found once, turns each
// remainder into two multiplications (the direct remainder of Lemire, Kaser
// and Kurz, after the multiply-high method of Granlund and Montgomery).
#pragma once

#include <cstdint>

// The magic of a divisor d from 1 to INT32_MAX: ceil(2^64 / d) modulo 2^64
// (0 for d = 1).
inline uint64_t VmDivisorMagic(int32_t d) { return UINT64_MAX / uint64_t(d) + 1; }

// n % d for every n from 0 to INT32_MAX and every d from 1 to INT32_MAX,
// magic being VmDivisorMagic(d).
//
// Why it is exact: magic = (2^64 + e) / d modulo 2^64 with 0 <= e < d. For
// n = q d + r, the low 64 bits of n * magic, read as a fraction of 2^64, are
// r / d + n e / (d 2^64), which stays below 1; times d that is r plus
// n e / 2^64, and n e < 2^62 leaves r as the whole part.
inline uint32_t VmRemainderByMagic(uint64_t n, uint64_t d, uint64_t magic) {
  __extension__ typedef unsigned __int128 Wide;
  return uint32_t((Wide(n * magic) * d) >> 64);
}
