// A fixture with the system layer open on the virtual clock; QuitFlag is
// cleared before and after each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "player/system_open.h"
#include "vm/state.h"

class SystemOnVirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    vmEngine.QuitFlag = 0;
    ASSERT_EQ(OpenSystem(), 0);
    SelectClock(ZV_CLOCK_VIRTUAL);
  }
  void TearDown() override {
    CloseSystem();
    SelectClock(ZV_CLOCK_MONOTONIC);
    vmEngine.QuitFlag = 0;
  }
};
