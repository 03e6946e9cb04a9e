// The remainder by a divisor's magic is C's remainder for every dividend from
// 0 to INT32_MAX and every divisor from 1 to INT32_MAX: edge divisors (1,
// small primes, powers of two, the largest) against dividends at the ends of
// the range and next to multiples of the divisor, then random pairs.
// Negative dividends never meet the magic: the interpreter divides them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "vm/divisor_magic.h"

namespace {

uint32_t CRemainder(uint64_t n, int32_t d) { return uint32_t(int32_t(n) % d); }

// n, and its neighbours within the range.
void AddAround(std::vector<uint64_t>* out, uint64_t n) {
  for (uint64_t m : {n - 1, n, n + 1})
    if (m <= uint64_t(INT32_MAX)) out->push_back(m);
}

TEST(DivisorMagic, EdgeDividendsByEdgeDivisors) {
  std::vector<int32_t> divisors = {1,       2,          3,          5,          7,          10,
                                   641,     46341,      65535,      65537,      6700417,    1000000007,
                                   1431655765, 1431655766, 2147483646, INT32_MAX};
  for (int k = 2; k <= 30; k++) divisors.push_back(int32_t(1) << k);
  for (int32_t d : divisors) {
    const uint64_t magic = VmDivisorMagic(d);
    std::vector<uint64_t> dividends = {0, 1, 2, 3, 6, 7, 8, 65535, 65536, uint64_t(1) << 30, INT32_MAX - 1, INT32_MAX};
    const uint64_t multiples = uint64_t(INT32_MAX) / uint64_t(d);
    for (uint64_t m : {uint64_t(1), uint64_t(2), uint64_t(3), multiples / 2, multiples - 1, multiples})
      AddAround(&dividends, m * uint64_t(d));
    for (uint64_t n : dividends) {
      EXPECT_EQ(VmRemainderByMagic(n, uint64_t(d), magic), CRemainder(n, d)) << n << " % " << d;
    }
  }
}

TEST(DivisorMagic, RandomPairs) {
  std::mt19937_64 random(67);
  std::uniform_int_distribution<uint64_t> dividend(0, INT32_MAX);
  std::uniform_int_distribution<int32_t> wide(1, INT32_MAX);
  std::uniform_int_distribution<int32_t> small(1, 1000);
  for (int i = 0; i < 200000; i++) {
    uint64_t n = dividend(random);
    int32_t d = (i & 1) != 0 ? wide(random) : small(random);
    ASSERT_EQ(VmRemainderByMagic(n, uint64_t(d), VmDivisorMagic(d)), CRemainder(n, d)) << n << " % " << d;
  }
}

}  // namespace
