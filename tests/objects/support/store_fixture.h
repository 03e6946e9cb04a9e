// A display of small pictures in memory for the store and target tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/bitmap.h"
#include "objects/store.h"

// Frees every brush, picture, region and the target state after each test.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A brush of the size filled with the colour (0xRRGGBB); no mask, no alpha.
  static zvBrush* MakeBrush(int32_t id, int32_t width, int32_t height, uint32_t colour);
  // A BGPic of the size filled with the colour.
  static zvBGPic* MakeBGPic(int32_t id, int32_t width, int32_t height, uint32_t colour);
  // BGPic 1 of the size, displayed, with a back store.
  static zvBGPic* OpenTestDisplay(int32_t width, int32_t height, uint32_t colour);
  // The same with a window bitmap in the colour that shows it (window,
  // freed after the test).
  zvBGPic* OpenTestWindow(int32_t width, int32_t height, uint32_t colour);
  // A mask for the brush's bitmap with the bits of the predicate set.
  template <typename F>
  static zvPlane* MakeMask(const zvBrush* b, F visible);

  zvBitmap* window = nullptr;
};

uint32_t PixelAt(const zvBitmap* bm, int32_t x, int32_t y);

#include "gfx/plane.h"

template <typename F>
zvPlane* StoreTest::MakeMask(const zvBrush* b, F visible) {
  zvPlane* m = AllocMaskPlane(b->bitmap, b->width, b->height, 1);
  for (int32_t y = 0; y < b->height; y++)
    for (int32_t x = 0; x < b->width; x++) SetMaskBit(m->Planes[0] + (size_t)y * m->BytesPerRow, x, visible(x, y));
  return m;
}
