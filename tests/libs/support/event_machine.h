// A machine with the system, event, string, brush and background-picture
// libraries open, the system layer on the virtual clock, an event queue and
// a display target showing background picture 1, for scripts that wait for
// events. Scripts run with their labels defined, as the player defines an
// applet's labels; their command QueueKey(id) queues a key press.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/libs/support/library_machine.h"

class EventMachine : public LibraryMachine {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Compiles source, defines its labels and runs it; the run's status.
  int32_t RunWithLabels(const std::string& source);
  // Queues entries {type, a, b, c}.
  void Queue(const std::vector<std::array<int32_t, 4>>& entries);
};
