/*
 * Opens the three libraries, adds BGPics 1 and 2 and selects 1 as the target. Teardown frees the
 * brushes and pictures before the base machine's own teardown runs.
 */
#include "tests/libs/support/picture_machine.h"

#include <gtest/gtest.h>

#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/store.h"

void PictureMachine::SetUp() {
  LibraryMachine::SetUp();
  OpenLibrary("graphics");
  OpenLibrary("brush");
  OpenLibrary("bgpic");
  // A fatal failure here returns from SetUp before the back store and the target are set.
  ASSERT_EQ(AddBGPicRecord(1, 16, 8, nullptr, AllocScreenBitmap(16, 8), nullptr, -1, nullptr), 0);
  ASSERT_EQ(AddBGPicRecord(2, 4, 4, nullptr, AllocScreenBitmap(4, 4), nullptr, -1, nullptr), 0);
  DisplayBackStore = AllocScreenBitmap(16, 8);
  SetDisplayTarget(1);
}

void PictureMachine::TearDown() {
  FreeAllBrushes();
  FreeAllBGPics();
  DisposeBitmap(DisplayBackStore);
  DisplayBackStore = nullptr;
  ResetDrawTarget();
  LibraryMachine::TearDown();
}
