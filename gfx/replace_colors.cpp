// Replacing pixel values through a table of {old, new} pairs.
#include <cstddef>

#include "gfx/bytes.h"
#include "gfx/colour_ops.h"

// Counts the {old, new} pairs before the first pair whose old value is -1, so the table must end
// with such a pair; a table starting with -1 gives 0 pairs and leaves every pixel unchanged.
static int32_t PairCount(const int32_t* table) {
  int32_t n = 0;
  while (table[2 * n] != -1) n++;
  return n;
}

// 32- and 16-bit: the pairs are applied in order to the current value.
template <int BYTES>
static void ReplaceChained(int32_t width, int32_t height, const int32_t* table, uint8_t* pixels,
                           int32_t rowPixels, uint32_t valueMask) {
  if (!table) return;
  int32_t pairs = PairCount(table);
  for (int32_t y = 0; y < height; y++) {
    // rowPixels is the row stride in pixels, not bytes, so it is multiplied by the pixel size
    // here.
    uint8_t* p = pixels + (size_t)y * (size_t)rowPixels * BYTES;
    for (int32_t x = 0; x < width; x++, p += BYTES) {
      uint32_t v = BYTES == 4 ? LoadBE32(p) : LoadBE16(p), old = v;
      // Each pair sees the value the earlier pairs left, so {A, B}, {B, C} turns A into C; the
      // mask keeps only the low 16 bits of every table entry for 2-byte pixels.
      for (int32_t k = 0; k < pairs; k++)
        if (v == ((uint32_t)table[2 * k] & valueMask)) v = (uint32_t)table[2 * k + 1] & valueMask;
      // Pixels that end with their old value are not stored again, e.g. with {A, B}, {B, A} an A
      // pixel stays untouched.
      if (v == old) continue;
      if (BYTES == 4) StoreBE32(p, v); else StoreBE16(p, v);
    }
  }
}

void ReplacePixelColors32(int32_t width, int32_t height, const int32_t* table, uint8_t* pixels,
                          int32_t rowPixels) {
  ReplaceChained<4>(width, height, table, pixels, rowPixels, 0xFFFFFFFF);
}

void ReplacePixelColors16(int32_t width, int32_t height, const int32_t* table, uint8_t* pixels,
                          int32_t rowPixels) {
  ReplaceChained<2>(width, height, table, pixels, rowPixels, 0xFFFF);
}

// 24-bit: every pair sees the pixel's first value; the last match wins.
void ReplacePixelColors24(int32_t width, int32_t height, const int32_t* table, uint8_t* pixels,
                          int32_t rowPixels) {
  if (!table) return;
  int32_t pairs = PairCount(table);
  for (int32_t y = 0; y < height; y++) {
    uint8_t* p = pixels + (size_t)y * (size_t)rowPixels * 3;
    for (int32_t x = 0; x < width; x++, p += 3) {
      // Unlike the chained versions, {A, B}, {B, C} turns A only into B, and the later of two
      // matching pairs is stored last.
      uint32_t first = LoadBE24(p);
      for (int32_t k = 0; k < pairs; k++)
        if (first == (uint32_t)table[2 * k]) StoreBE24(p, (uint32_t)table[2 * k + 1]);
    }
  }
}
