/*
 * The EventMachine fixture. SetUp clears the quit flag, opens the system layer on the virtual
 * clock, creates the event queue, opens five libraries and registers two background pictures and a
 * brush before showing picture 1. TearDown frees those records and closes the event and system
 * libraries; it closes the system layer only after the base teardown, then goes back to the
 * monotonic clock. RunWithLabels compiles as RunScript does, but defines each label before
 * running.
 */
#include "tests/libs/support/event_machine.h"

#include "gfx/bitmap.h"
#include "libs/libraries.h"
#include "objects/draw_target.h"
#include "objects/store.h"
#include "platform/display/host_values.h"
#include "platform/system/clock.h"
#include "player/event_queue.h"
#include "player/system_open.h"
#include "vm/aux.h"
#include "vm/state.h"

// queuekey(id): a key press queued now, as the pump would queue it.
static VmCommandResult QueueKeyCommand(VmThread* L) {
  // The id is read as an integer from argument 1 and queued as the event's last field.
  QueueEvent(ZV_EVENT_KEY, 1, 0, CheckIntArg(L, 1));
  return 0;
}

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
  OpenLibrary("brush");
  OpenLibrary("bgpic");
  // The display shows background picture 1; 2 and brush 1 can be selected.
  ASSERT_EQ(AddBGPicRecord(1, 64, 48, nullptr, AllocScreenBitmap(64, 48), nullptr, -1, nullptr), 0);
  ASSERT_EQ(AddBGPicRecord(2, 64, 48, nullptr, AllocScreenBitmap(64, 48), nullptr, -1, nullptr), 0);
  ASSERT_EQ(AddBrushRecord(1, 4, 2, nullptr, AllocScreenBitmap(4, 2), -1, nullptr, nullptr), 0);
  // Target 1 is selected only after picture 1 has been added.
  SetDisplayTarget(1);
  Register("queuekey", QueueKeyCommand);
}

void EventMachine::TearDown() {
  FreeAllBrushes();
  FreeAllBGPics();
  ResetDrawTarget();
  CloseEventLibrary(L);
  CloseSystemLibrary(L);
  LibraryMachine::TearDown();
  CloseSystem();
  SelectClock(ZV_CLOCK_MONOTONIC);
  vmEngine.QuitFlag = 0;
}

int32_t EventMachine::RunWithLabels(const std::string& source) {
  // Engine globals are reset before compiling, so the status reflects this run alone.
  VmResetEngineGlobals();
  ZvcOutput out;
  std::string error;
  if (CompileScript(source, "@test", options, &out, &error) != 0) {
    ADD_FAILURE() << error;
    return -1;
  }
  // Labels are defined before the chunk runs, so the script can reach them from its first line.
  for (const ZvcLabel& label : out.labels) DefineLabel(L, label.name.c_str(), label.index);
  return Run(out.chunk);
}

void EventMachine::Queue(const std::vector<std::array<int32_t, 4>>& entries) {
  for (const auto& e : entries) QueueEvent(e[0], e[1], e[2], e[3]);
}
