// Test bitmaps in every format: odd widths, rows padded beyond the width with
// a sentinel pattern, pictures of deterministic pseudo-random colours, and
// the layout-equivalence check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "gfx/bitmap.h"
#include "tests/gfx/support/reference_codec.h"

extern const int32_t kAllFormats[13];

// The canonical format of the same precision: RGB15, RGB16, RGB24 or ARGB32.
int32_t CanonicalFormat(int32_t format);

// A small deterministic generator.
struct TestRandom {
  uint64_t state;
  explicit TestRandom(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)(state >> 33);
  }
  int32_t Range(int32_t lo, int32_t hi) { return lo + (int32_t)(Next() % (uint32_t)(hi - lo + 1)); }
};

// A bitmap whose rows hold extra pixels of padding, filled with a sentinel.
zvBitmap* MakeTestBitmap(int32_t format, int32_t width, int32_t height);
// The same filled with random colours (32-bit formats also with random alpha
// bytes unless alpha is false).
zvBitmap* MakeRandomBitmap(int32_t format, int32_t width, int32_t height, uint64_t seed, bool alpha = true);
// True when no byte past the width of any row changed.
bool PaddingIntact(const zvBitmap* bm);

RefColour PixelAt(const zvBitmap* bm, int32_t x, int32_t y);
void SetPixelAt(zvBitmap* bm, int32_t x, int32_t y, RefColour c);
// A copy of the picture in another format, through the reference codec.
zvBitmap* ConvertBitmap(const zvBitmap* bm, int32_t format);
// Pictures equal pixel for pixel (bytes of the picture area).
::testing::AssertionResult SamePixels(const zvBitmap* a, const zvBitmap* b);

// Runs op on random pictures in `format` (destination and source) and on the
// same pictures in the canonical format of that precision, converts the first
// result to the canonical format and compares: channel-order and byte-swap
// mistakes show up as differences.
typedef std::function<void(zvBitmap* destination, zvBitmap* source)> BitmapOp;
::testing::AssertionResult SameAsCanonical(int32_t format, const BitmapOp& op, uint64_t seed = 1,
                                           int32_t width = 37, int32_t height = 9);
