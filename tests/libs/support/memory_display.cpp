/*
 * Opens and closes a drawing display held in memory. BGPic 1, the global back store and the window
 * bitmap are each filled with one colour before target 1 is selected.
 */
#include "tests/libs/support/memory_display.h"

#include <gtest/gtest.h>

#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/store.h"

void OpenMemoryDisplay(int32_t width, int32_t height, uint32_t colour, zvBitmap** window) {
  zvBitmap* picture = AllocScreenBitmap(width, height);
  FillRectRGB(picture, 0, 0, width, height, colour);
  ASSERT_EQ(AddBGPicRecord(1, width, height, nullptr, picture, nullptr, -1, nullptr), 0);
  DisplayBackStore = AllocScreenBitmap(width, height);
  FillRectRGB(DisplayBackStore, 0, 0, width, height, colour);
  *window = AllocScreenBitmap(width, height);
  FillRectRGB(*window, 0, 0, width, height, colour);
  SetWindowBitmap(*window, 0, 0);
  SetDisplayTarget(1);
}

void CloseMemoryDisplay(zvBitmap* window) {
  CloseLayersLibrary();
  // The window is unhooked before it is disposed, and the back-store pointer is nulled afterwards,
  // so no freed bitmap stays installed.
  SetWindowBitmap(nullptr, 0, 0);
  DisposeBitmap(window);
  DisposeBitmap(DisplayBackStore);
  DisplayBackStore = nullptr;
  ResetDrawTarget();
}
