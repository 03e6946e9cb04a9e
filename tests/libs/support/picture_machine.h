// A library machine with the graphics, brush and background-picture
// libraries open and a small display to draw on: background picture 1 of
// 16 x 8 shown (with its back store) and selected as the target, and
// background picture 2 of 4 x 4 beside it. Every picture is freed again.
#pragma once

#include "tests/libs/support/library_machine.h"

class PictureMachine : public LibraryMachine {
 protected:
  void SetUp() override;
  void TearDown() override;
};
