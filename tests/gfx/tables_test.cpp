/*
 * Checks the fixed-point tables and the integer root. Sine and cosine per whole degree are scaled
 * by 1024 and truncated toward zero unless the product is whole. SqrtTable[i] is floor(16 times
 * the root of i). IntSqrt gives the floor of the root, and -1 for a negative argument.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/tables.h"

TEST(Tables, SineAndCosineAreTruncatedWithExactWholeProducts) {
  for (int i = 0; i < 360; i++) {
    double s = 1024 * std::sin(i * M_PI / 180), c = 1024 * std::cos(i * M_PI / 180);
    // The 1e-6 tolerance matters because 1024 * sin(30 degrees) comes out just below 512 in
    // doubles, and plain truncation would give 511.
    int32_t sWant = std::fabs(s - std::round(s)) < 1e-6 ? (int32_t)std::round(s) : (int32_t)s;
    int32_t cWant = std::fabs(c - std::round(c)) < 1e-6 ? (int32_t)std::round(c) : (int32_t)c;
    EXPECT_EQ(SineTable[i], sWant) << i;
    EXPECT_EQ(CosineTable[i], cWant) << i;
  }
  EXPECT_EQ(SineTable[30], 512);
  EXPECT_EQ(SineTable[150], 512);
  EXPECT_EQ(SineTable[210], -512);
  EXPECT_EQ(CosineTable[120], -512);
  EXPECT_EQ(CosineTable[60], 512);
  EXPECT_EQ(SineTable[90], 1024);
  EXPECT_EQ(CosineTable[180], -1024);
  // 1024 * sin(45 degrees) is about 724.08, so truncation gives 724; at 225 degrees, truncation
  // toward zero gives -724.
  EXPECT_EQ(SineTable[45], 724);
  EXPECT_EQ(SineTable[225], -724);
}

TEST(Tables, SqrtTableIsSixteenTimesTheRoot) {
  for (int i = 0; i < 256; i++) {
    int32_t v = SqrtTable[i];
    // v squared at most 256i and (v+1) squared above it makes v the floor; for i = 2, 256i is 512
    // and v is 22.
    EXPECT_LE(v * v, 256 * i) << i;
    EXPECT_GT((v + 1) * (v + 1), 256 * i) << i;
  }
}

TEST(Tables, IntSqrtIsTheFloorOfTheRoot) {
  EXPECT_EQ(IntSqrt(-5), -1);
  EXPECT_EQ(IntSqrt(0), 0);
  EXPECT_EQ(IntSqrt(1), 1);
  EXPECT_EQ(IntSqrt(255), 15);
  EXPECT_EQ(IntSqrt(256), 16);
  EXPECT_EQ(IntSqrt(65535), 255);
  EXPECT_EQ(IntSqrt(65536), 256);
  // 46340 squared is 2147395600, the largest square that fits in int32, so every larger int32
  // value gives 46340.
  EXPECT_EQ(IntSqrt(2147395600), 46340);
  EXPECT_EQ(IntSqrt(2147395599), 46339);
  EXPECT_EQ(IntSqrt(2147483647), 46340);
  for (int64_t r = 1; r < 46341; r += 97) {
    EXPECT_EQ(IntSqrt((int32_t)(r * r)), r);
    EXPECT_EQ(IntSqrt((int32_t)(r * r - 1)), r - 1);
  }
}
