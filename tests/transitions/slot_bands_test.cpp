// The slots' work bands: bands of one block never share a byte, whether the
// bands fit one block or each needs its own memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "gfx/bitmap.h"
#include "transitions/slot_bands.h"

TEST(SlotBands, EveryBandHoldsItsOwnPixels) {
  struct Case {
    int32_t width, rows, count;
    bool oneBlock;
  };
  // The last case is taller than one bitmap may be as a block.
  for (Case c : {Case{37, 9, 5, true}, Case{1920, 32, 8, true}, Case{3, 20000, 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.rows << " x" << c.count);
    zvSlotBands slots;
    zvBitmap* bands[8];
    ASSERT_EQ(AllocSlotBands(&slots, c.width, c.rows, c.count, bands), 0);
    EXPECT_EQ(slots.block != nullptr, c.oneBlock);
    for (int32_t k = 0; k < c.count; k++) {
      ASSERT_NE(bands[k], nullptr);
      EXPECT_EQ(bands[k]->Width, c.width);
      EXPECT_EQ(bands[k]->Height, c.rows);
      for (int32_t y = 0; y < c.rows; y++)
        std::memset(bands[k]->Planes[0] + (size_t)y * bands[k]->BytesPerRow, 0x10 + k,
                    (size_t)c.width * bands[k]->BytesPerPixel);
    }
    for (int32_t k = 0; k < c.count; k++) {
      int32_t wrong = 0;
      for (int32_t y = 0; y < c.rows; y++)
        for (int32_t x = 0; x < c.width * bands[k]->BytesPerPixel; x++)
          wrong += bands[k]->Planes[0][(size_t)y * bands[k]->BytesPerRow + x] != 0x10 + k;
      EXPECT_EQ(wrong, 0) << "band " << k;
    }
    FreeSlotBands(&slots, c.count, bands);
    EXPECT_EQ(slots.block, nullptr);
    EXPECT_EQ(bands[0], nullptr);
  }
}
