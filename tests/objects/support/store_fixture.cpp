/*
 * Implements the StoreTest fixture. Each test starts from a reset draw target with no window.
 * TearDown releases the window, clip regions, brushes, pictures and display back store. MakeBrush
 * and MakeBGPic add a filled record and return the list's tail, which is the record just appended.
 * OpenTestWindow builds on OpenTestDisplay, which builds on MakeBGPic with id 1.
 */
#include "objects/support/store_fixture.h"

#include "gfx/raster.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"

void StoreTest::SetUp() {
  ResetDrawTarget();
  SetWindowBitmap(nullptr, 0, 0);
}

void StoreTest::TearDown() {
  // Detaches the window bitmap from the target before it is disposed.
  SetWindowBitmap(nullptr, 0, 0);
  DisposeBitmap(window);
  window = nullptr;
  FreeClipRegions();
  FreeAllBrushes();
  FreeAllBGPics();
  DisposeBitmap(DisplayBackStore);
  DisplayBackStore = nullptr;
  ResetDrawTarget();
  SetWindowBitmap(nullptr, 0, 0);
}

zvBrush* StoreTest::MakeBrush(int32_t id, int32_t width, int32_t height, uint32_t colour) {
  zvBitmap* bm = AllocScreenBitmap(width, height);
  FillRectRGB(bm, 0, 0, width, height, colour);
  // Key -1 gives the brush no mask, and the ready bitmap means nothing is deferred.
  EXPECT_EQ(AddBrushRecord(id, width, height, nullptr, bm, -1, nullptr, nullptr), 0);
  zvBrush* b = BrushList;
  while (b->next != nullptr) b = b->next;
  return b;
}

zvBGPic* StoreTest::MakeBGPic(int32_t id, int32_t width, int32_t height, uint32_t colour) {
  zvBitmap* bm = AllocScreenBitmap(width, height);
  FillRectRGB(bm, 0, 0, width, height, colour);
  EXPECT_EQ(AddBGPicRecord(id, width, height, nullptr, bm, nullptr, -1, nullptr), 0);
  zvBGPic* p = BGPicList;
  while (p->next != nullptr) p = p->next;
  return p;
}

zvBGPic* StoreTest::OpenTestDisplay(int32_t width, int32_t height, uint32_t colour) {
  zvBGPic* p = MakeBGPic(1, width, height, colour);
  DisplayBackStore = AllocScreenBitmap(width, height);
  // Copies the picture into the back store before picture 1 becomes the display target.
  BlitBitmap(p->bitmap, 0, 0, DisplayBackStore, 0, 0, width, height);
  SetDisplayTarget(1);
  return p;
}

zvBGPic* StoreTest::OpenTestWindow(int32_t width, int32_t height, uint32_t colour) {
  zvBGPic* p = OpenTestDisplay(width, height, colour);
  window = AllocScreenBitmap(width, height);
  FillRectRGB(window, 0, 0, width, height, colour);
  SetWindowBitmap(window, 0, 0);
  return p;
}

uint32_t PixelAt(const zvBitmap* bm, int32_t x, int32_t y) { return ReadPixelColor(bm, x, y, 0); }
