#include "tests/libs/support/event_machine.h"

#include "libs/libraries.h"
#include "player/event_queue.h"
#include "player/platform/clock.h"
#include "player/platform/host_values.h"
#include "player/platform/system.h"
#include "vm/aux.h"
#include "vm/state.h"

void EventMachine::SetUp() {
  LibraryMachine::SetUp();
  vmEngine.QuitFlag = 0;
  ASSERT_EQ(OpenSystem(), 0);
  SelectClock(ZV_CLOCK_VIRTUAL);
  ASSERT_EQ(CreateEventQueue(), 0);
  ResetHostValues();
  OpenLibrary("string");
  OpenLibrary("event");
  OpenLibrary("system");
}

void EventMachine::TearDown() {
  CloseEventLibrary(L);
  CloseSystemLibrary(L);
  LibraryMachine::TearDown();
  CloseSystem();
  SelectClock(ZV_CLOCK_MONOTONIC);
  vmEngine.QuitFlag = 0;
}

int32_t EventMachine::RunWithLabels(const std::string& source) {
  VmResetEngineGlobals();
  ZvcOutput out;
  std::string error;
  if (CompileScript(source, "@test", options, &out, &error) != 0) {
    ADD_FAILURE() << error;
    return -1;
  }
  for (const ZvcLabel& label : out.labels) DefineLabel(L, label.name.c_str(), label.index);
  return Run(out.chunk);
}

void EventMachine::Queue(const std::vector<std::array<int32_t, 4>>& entries) {
  for (const auto& e : entries) QueueEvent(e[0], e[1], e[2], e[3]);
}
