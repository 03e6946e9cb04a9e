// A fixture with the system layer open on the virtual clock, the event
// queue made and a display host of 64 x 48 open under SDL's dummy driver.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "player/player_state.h"
#include "tests/player/support/system_fixture.h"

class HostOnVirtualClock : public SystemOnVirtualClock {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens the host again with the state's settings.
  void Reopen();
  // One pump call; the queued entries {type, a, b, c} in order, taken out
  // of the queue.
  std::vector<std::array<int32_t, 4>> Pump();

  zvPlayerState state{};
};
