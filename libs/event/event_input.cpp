// Polling and waiting for the mouse and the keyboard, the event time-out
// and the quit keys. The waits only pump events and watch the button and key
// states and release counts of the pump; then they empty the event queue.
#include <cstring>

#include "base/error_codes.h"
#include "libs/event/event_commands.h"
#include "libs/event/event_constants.h"
#include "libs/event/event_state.h"
#include "player/broker.h"
#include "player/event_queue.h"
#include "platform/display/host_values.h"
#include "platform/locale/graphic_chars.h"
#include "platform/system/waits.h"
#include "player/runtime.h"

// A key argument: one printable character (its code) or a key name; -1 after 1055.
static int32_t CheckKeyArg(VmThread* L, int index) {
  size_t length = 0;
  const char* text = CheckStringArg(L, index, &length);
  if (length == 1) return IsGraphicChar(uint8_t(text[0])) ? int32_t(uint8_t(text[0])) : -1;
  if (length != std::strlen(text)) return -1;
  return FindKeyName(text);
}

static bool KeyDown(int32_t id) {
  const uint8_t* states = reinterpret_cast<const uint8_t*>(GetHostValue(nullptr, 14));
  return id >= 0 && id < 300 && states[id] != 0;
}

static bool ButtonDown(int32_t hostType) { return GetHostValue(nullptr, hostType) != 0; }

// Waits and pumps until done() says so; false when the pump asked to quit.
template <typename Done>
static bool WaitUntil(VmThread* L, Done done) {
  while (!done()) {
    if (vmEngine.QuitFlag != 0) return false;
    // No wait task (the system layer is closed): nothing can change.
    if (WaitForSignals(L, 0) == 0) return false;
    if (PumpAndCheckQuit(L)) return false;
  }
  return true;
}

static void EmptyQueue(VmThread* L) { RemoveQueuedEvents(L, -1, 1); }

// The waits count releases rather than look at the state alone: a press and
// its release that one pump call saw together leave the state as it was,
// and the click must not be lost.

// A click: a button up at the call has been pressed and released since, one
// held at the call has been released.
static VmCommandResult WaitClick(VmThread* L, int32_t hostType) {
  CheckArgCount(L, 0, 0);
  uint32_t start = ButtonReleaseCount(hostType);
  WaitUntil(L, [hostType, start] { return ButtonReleaseCount(hostType) != start; });
  EmptyQueue(L);
  return 0;
}

VmCommandResult EventWaitLeftMouse(VmThread* L) { return WaitClick(L, 15); }
VmCommandResult EventWaitRightMouse(VmThread* L) { return WaitClick(L, 16); }

// A press and release of the key; a key held at the call is released first,
// so it has to be pressed again.
VmCommandResult EventWaitKeyDown(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckKeyArg(L, 1);
  if (id < 0) return ZV_ERR_WRONG_USAGE;
  uint32_t start = KeyReleaseCount(id), wanted = KeyDown(id) ? 2 : 1;
  WaitUntil(L, [id, start, wanted] { return KeyReleaseCount(id) - start >= wanted; });
  EmptyQueue(L);
  return 0;
}

VmCommandResult EventIsKeyDown(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckKeyArg(L, 1);
  if (id < 0) return ZV_ERR_WRONG_USAGE;
  VmPushNumber(L, KeyDown(id) ? 1 : 0);
  return 1;
}

// Until the button or key is up, or was let go since the call (and pressed
// again in the same pump call: that is a new press, not the same hold).
static VmCommandResult WhileDown(VmThread* L, bool (*down)(int32_t), uint32_t (*releases)(int32_t), int32_t which) {
  CheckArgCount(L, 0, 0);
  uint32_t start = releases(which);
  WaitUntil(L, [down, releases, which, start] { return !down(which) || releases(which) != start; });
  return 0;
}

VmCommandResult EventWhileMouseDown(VmThread* L) { return WhileDown(L, ButtonDown, ButtonReleaseCount, 15); }
VmCommandResult EventWhileRightMouseDown(VmThread* L) { return WhileDown(L, ButtonDown, ButtonReleaseCount, 16); }
VmCommandResult EventWhileKeyDown(VmThread* L) { return WhileDown(L, KeyDown, KeyReleaseCount, LastKeyCode); }

static VmCommandResult PushHostValue(VmThread* L, int32_t type) {
  CheckArgCount(L, 0, 0);
  VmPushNumber(L, double(GetHostValue(nullptr, type)));
  return 1;
}

VmCommandResult EventIsLeftMouse(VmThread* L) { return PushHostValue(L, 15); }
VmCommandResult EventIsRightMouse(VmThread* L) { return PushHostValue(L, 16); }
VmCommandResult EventMouseX(VmThread* L) { return PushHostValue(L, 6); }
VmCommandResult EventMouseY(VmThread* L) { return PushHostValue(L, 7); }

VmCommandResult EventSetEventTimeout(VmThread* L) {
  CheckArgCount(L, 1, 1);
  SetAttribute(L, ZVA_EVENT_TIMEOUT, CheckIntArg(L, 1));
  return 0;
}

VmCommandResult EventFreeEventCache(VmThread* L) {
  CheckArgCount(L, 0, 0);
  EmptyQueue(L);
  return 0;
}

static VmCommandResult SetQuitKey(VmThread* L, int32_t hostType) {
  CheckArgCount(L, 1, 1);
  SetHostValue(L, hostType, CheckIntArg(L, 1));
  return 0;
}

VmCommandResult EventLeftMouseQuit(VmThread* L) { return SetQuitKey(L, ZV_HOST_LEFTMOUSE_QUIT); }
VmCommandResult EventEscapeQuit(VmThread* L) { return SetQuitKey(L, ZV_HOST_ESCAPE_QUIT); }
VmCommandResult EventCtrlCQuit(VmThread* L) { return SetQuitKey(L, ZV_HOST_CTRLC_QUIT); }

VmCommandResult EventJoyDir(VmThread* L) {
  CheckArgCount(L, 1, 1);
  VmPushNumber(L, ZV_JOY_NO_DIR);
  return 1;
}

VmCommandResult EventJoyFire(VmThread* L) {
  CheckArgCount(L, 1, 1);
  VmPushNumber(L, 0);
  return 1;
}
