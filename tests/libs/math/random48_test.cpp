// Rnd and RndF follow the drand48 rule: the same sequence as the C runtime's
// erand48 for the seed that srand48 would set, in both flavours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "libs/math/random48.h"
#include "tests/libs/support/library_machine.h"
#include "zv_flavour.h"

namespace {

// The runtime's sequence for a seed, on a state of its own.
std::vector<double> RuntimeSequence(uint32_t seed, int count) {
  // The state follows the srand48 layout: low word 0x330E, then the seed's low and high 16 bits.
  // erand48 advances only this local array, so the runtime's own drand48 state is not touched.
  unsigned short state[3] = {0x330E, static_cast<unsigned short>(seed & 0xFFFF), static_cast<unsigned short>(seed >> 16)};
  std::vector<double> values;
  for (int i = 0; i < count; i++) values.push_back(erand48(state));
  return values;
}

TEST(Random48, TheOwnGeneratorFollowsTheRuntimeForAnySeed) {
  // The seeds include 0, both sides of the sign bit and all ones; 2000 steps of each must match
  // erand48 exactly and stay in [0, 1).
  for (uint32_t seed : {0u, 1u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1700000000u}) {
    zvRandom48 r;
    SeedRandom48State(&r, seed);
    std::vector<double> expected = RuntimeSequence(seed, 2000);
    for (size_t i = 0; i < expected.size(); i++) {
      double v = NextRandom48State(&r);
      ASSERT_EQ(v, expected[i]) << "seed " << seed << " step " << i;
      ASSERT_GE(v, 0.0);
      ASSERT_LT(v, 1.0);
    }
  }
}

TEST(Random48, SeedingSetsTheStateAsSrand48Does) {
  zvRandom48 r;
  SeedRandom48State(&r, 0x12345678u);
  // x holds the 48-bit state with the least significant word first. a and c are drand48's standard
  // multiplier 0x5DEECE66D, split into 16-bit words, and its addend 0xB.
  EXPECT_EQ(r.x[0], 0x330E);
  EXPECT_EQ(r.x[1], 0x5678);
  EXPECT_EQ(r.x[2], 0x1234);
  EXPECT_EQ(r.a[0], 0xE66D);
  EXPECT_EQ(r.a[1], 0xDEEC);
  EXPECT_EQ(r.a[2], 0x0005);
  EXPECT_EQ(r.c, 0x000B);
}

// The math library opened under a ZV_SEED of the test's choosing (or none).
class SeededMath : public LibraryMachine {
 protected:
  // SetUp only records the caller's ZV_SEED. Each test sets its own seed through OpenWithSeed, and
  // TearDown restores the old one, so no seed carries over.
  void SetUp() override {
    LibraryMachine::SetUp();
    const char* old = std::getenv("ZV_SEED");
    hadSeed = old != nullptr;
    if (hadSeed) oldSeed = old;
  }
  void TearDown() override {
    if (hadSeed)
      setenv("ZV_SEED", oldSeed.c_str(), 1);
    else
      unsetenv("ZV_SEED");
    LibraryMachine::TearDown();
  }
  // ZV_SEED has to be in place before OpenLibrary, because the seed is taken when the math library
  // opens. A null text removes the variable.
  void OpenWithSeed(const char* text) {
    if (text != nullptr)
      setenv("ZV_SEED", text, 1);
    else
      unsetenv("ZV_SEED");
    OpenLibrary("math");
  }

  bool hadSeed = false;
  std::string oldSeed;
};

TEST_F(SeededMath, RndAndRndFFollowTheSeed) {
  OpenWithSeed("4242");
  ASSERT_EQ(RunScript("a = RndF() b = RndF() c = Rnd(100) d = Rnd(1000000) e = Rnd(1) f = Rnd(2147483647) "
                      "g = Rnd(3e9)"),
            0);
  std::vector<double> x = RuntimeSequence(4242, 7);
  EXPECT_EQ(Global("a"), ZNum(x[0]));
  EXPECT_EQ(Global("b"), ZNum(x[1]));
  EXPECT_EQ(Global("c"), ZNum(std::trunc(x[2] * 100)));
  EXPECT_EQ(Global("d"), ZNum(std::trunc(x[3] * 1000000)));
  // Since e took x[4], f is checked against x[5].
  EXPECT_EQ(Global("e"), ZNum(0));  // a step is taken all the same
  EXPECT_EQ(Global("f"), ZNum(std::trunc(x[5] * 2147483647.0)));
  double g = std::trunc(x[6] * 3e9);
  // Rnd truncates, then clamps to 2147483647, as Rnd(3e9) can exceed it.
  EXPECT_EQ(Global("g"), ZNum(g > 2147483647.0 ? 2147483647.0 : g));
}

TEST_F(SeededMath, AFailingRndTakesNoStep) {
  OpenWithSeed("7");
  ASSERT_EQ(RunScript("a = RndF()"), 0);
  // Failing Rnd calls draw nothing, so b must be the second value of the sequence.
  EXPECT_EQ(RunScript("a = Rnd(0)"), 1089);
  EXPECT_EQ(RunScript("a = Rnd(-1)"), 1055);
  ASSERT_EQ(RunScript("b = RndF()"), 0);
  EXPECT_EQ(Global("b"), ZNum(RuntimeSequence(7, 2)[1]));
}

TEST_F(SeededMath, TheSeedIsTheLow32BitsOfZvSeed) {
  // "-1" has low 32 bits of 0xFFFFFFFF, and that becomes the seed.
  OpenWithSeed("-1");
  ASSERT_EQ(RunScript("a = RndF()"), 0);
  EXPECT_EQ(Global("a"), ZNum(RuntimeSequence(0xFFFFFFFFu, 1)[0]));
}

TEST_F(SeededMath, ZvSeedAlsoSeedsTheRuntimesRand) {
  OpenWithSeed("99");
  int first = std::rand();
  int second = std::rand();
  // Opening with ZV_SEED 99 must leave rand giving the same values as srand(99).
  std::srand(99);
  EXPECT_EQ(std::rand(), first);
  EXPECT_EQ(std::rand(), second);
}

TEST_F(SeededMath, WithoutZvSeedTheTimeSeeds) {
  // An absent, empty or non-numeric ZV_SEED falls back to the time. Any second between before and
  // after may have been used, so each one is tried.
  for (const char* seed : {static_cast<const char*>(nullptr), "", "12x"}) {
    std::time_t before = std::time(nullptr);
    OpenWithSeed(seed);
    std::time_t after = std::time(nullptr);
    ASSERT_EQ(RunScript("a = RndF()"), 0);
    ZvcVal a = Global("a");
    bool found = false;
    for (std::time_t t = before; t <= after && !found; t++) found = a == ZNum(RuntimeSequence(uint32_t(t), 1)[0]);
    EXPECT_TRUE(found) << (seed != nullptr ? seed : "no ZV_SEED");
  }
}

#if defined(ZV_FLAVOUR_MORPHOS)
TEST_F(SeededMath, TheMorphosFlavourDrawsFromTheRuntimesGenerator) {
  OpenWithSeed("5");
  std::vector<double> x = RuntimeSequence(5, 3);
  ASSERT_EQ(RunScript("a = RndF()"), 0);
  EXPECT_EQ(Global("a"), ZNum(x[0]));
  // In this flavour RndF shares the runtime's drand48 state, so a drand48 call between two RndF
  // calls takes the middle value.
  EXPECT_EQ(drand48(), x[1]);
  ASSERT_EQ(RunScript("b = RndF()"), 0);
  EXPECT_EQ(Global("b"), ZNum(x[2]));
}
#else
TEST_F(SeededMath, TheOs4FlavourKeepsAStateOfItsOwn) {
  OpenWithSeed("5");
  std::vector<double> x = RuntimeSequence(5, 2);
  // Reseeding and stepping the runtime's drand48 must not change what RndF returns here.
  srand48(77);
  drand48();
  ASSERT_EQ(RunScript("a = RndF() b = RndF()"), 0);
  EXPECT_EQ(Global("a"), ZNum(x[0]));
  EXPECT_EQ(Global("b"), ZNum(x[1]));
}
#endif

}  // namespace
