// The event library: its command table, InstallEventHandler, WaitEvent,
// and its start and end.
#include "base/error_codes.h"
#include "libs/arexx/arexx.h"
#include "libs/event/event_commands.h"
#include "libs/event/event_constants.h"
#include "libs/event/event_state.h"
#include "libs/libraries.h"
#include "player/broker.h"
#include "platform/display/host_values.h"
#include "platform/system/waits.h"
#include "player/runtime.h"
#include "vm/aux.h"

// The handler table's keys in the order InstallEventHandler reads them.
static const struct {
  const char* key;
  // The EventHandlerTable row this key fills; this table's order differs from the row enum's
  // (activewindow comes before closewindow here), so rows are reached through this field, never by
  // position.
  zvHandlerRow row;
} kHandlerKeys[] = {
    {"onkeydown", ZV_ON_KEY_DOWN},          {"onkeyup", ZV_ON_KEY_UP},
    {"onmousemove", ZV_ON_MOUSE_MOVE},      {"activewindow", ZV_ACTIVE_WINDOW},
    {"inactivewindow", ZV_INACTIVE_WINDOW}, {"movewindow", ZV_MOVE_WINDOW},
    {"sizewindow", ZV_SIZE_WINDOW},         {"closewindow", ZV_CLOSE_WINDOW},
    {"hidewindow", ZV_HIDE_WINDOW},         {"showwindow", ZV_SHOW_WINDOW},
    {"onsampleloop", ZV_ON_SAMPLE_LOOP},    {"onsampleend", ZV_ON_SAMPLE_END},
    {"onmusicend", ZV_ON_MUSIC_END},        {"onarexx", ZV_ON_AREXX},
    {"onmousedown", ZV_ON_MOUSE_DOWN},      {"onmouseup", ZV_ON_MOUSE_UP},
    {"onrightmousedown", ZV_ON_RIGHT_MOUSE_DOWN}, {"onrightmouseup", ZV_ON_RIGHT_MOUSE_UP},
};

// Returned by InstallHandlerField for an absent or nil key; it differs from -1, which both removes
// a handler and marks an empty row.
enum { ZV_HANDLER_UNCHANGED = -2 };

// table[key]: absent or nil leaves the handler (-2), a number removes it
// (-1), a function gives a new reference; anything else raises 1184.
static int32_t InstallHandlerField(VmThread* L, int table, const char* key) {
  VmPushString(L, key);
  VmGetTable(L, table);
  switch (VmType(L, -1)) {
    case VM_TNIL: VmPop(L, 1); return ZV_HANDLER_UNCHANGED;
    case VM_TNUMBER: VmPop(L, 1); return -1;
    // No pop here: the function left on top is the value CreateRef turns into a registry
    // reference.
    case VM_TFUNCTION: return CreateRef(L, VM_REGISTRYINDEX);
    default:
      VmPop(L, 1);
      // The error's argument number is the table's stack index, which is 1 when
      // InstallEventHandler calls this.
      SetErrorArgNumber(table);
      VmRaiseError(L, ZV_ERR_FUNCTION_EXPECTED);
      return ZV_HANDLER_UNCHANGED;
  }
}

// Each key the table holds replaces its row; keys it lacks keep theirs. For example, {onkeydown=f,
// closewindow=0} gives onkeydown a new reference and empties the closewindow row after releasing
// its old one.
VmCommandResult EventInstallEventHandler(VmThread* L) {
  CheckArgCount(L, 1, 2);
  CheckTableArg(L, 1);
  for (const auto& h : kHandlerKeys) {
    int32_t ref = InstallHandlerField(L, 1, h.key);
    if (ref == ZV_HANDLER_UNCHANGED) continue;
    // The old reference is released before the row is overwritten; otherwise its registry entry
    // would stay behind with no row naming it.
    if (EventHandlerTable[h.row] != -1) ReleaseRef(L, VM_REGISTRYINDEX, EventHandlerTable[h.row]);
    EventHandlerTable[h.row] = ref;
  }
  // Only a passed second argument replaces the shared userdata; a one-argument call keeps the
  // earlier one.
  if (VmGetTop(L) == 2) {
    if (EventHandlerTable[ZV_HANDLER_USERDATA] != -1)
      ReleaseRef(L, VM_REGISTRYINDEX, EventHandlerTable[ZV_HANDLER_USERDATA]);
    VmPushValue(L, 2);
    EventHandlerTable[ZV_HANDLER_USERDATA] = CreateRef(L, VM_REGISTRYINDEX);
  }
  // Recomputed on every call, so removing closewindow also clears the host's close-handled flag.
  SetHostValue(L, ZV_HOST_CLOSE_HANDLED, EventHandlerTable[ZV_CLOSE_WINDOW] != -1);
  SetAttributes(L, {{ZVA_ON_SAMPLE_LOOP, EventHandlerTable[ZV_ON_SAMPLE_LOOP] != -1},
                    {ZVA_ON_SAMPLE_END, EventHandlerTable[ZV_ON_SAMPLE_END] != -1},
                    {ZVA_ON_MUSIC_END, EventHandlerTable[ZV_ON_MUSIC_END] != -1}});
  return 0;
}

VmCommandResult EventWaitEvent(VmThread* L) {
  CheckArgCount(L, 0, 0);
  // WaitEvent is refused while the broker reports a callback in progress (CallbackDepth non-zero).
  if (zvBroker.CallbackDepth != 0) return ZV_ERR_WRONG_USAGE;
  for (;;) {
    int ran = 0;
    // A positive code is a callback's error, -1 a matched label whose jump is in JumpOffset, and
    // ran marks that a callback ran in this pass.
    int32_t code = DispatchEvents(L, 0, &ran);
    if (code > 0) return VmCommandResult(code);
    if (code == -1) return GosubRequest;
    // Returns after the first pass that ran a callback; a pass that ran none waits for signals and
    // pumps once before dispatching again.
    if (ran) return 0;
    // No wait task (the system layer is closed): nothing can arrive.
    if (WaitForSignals(L, 0) == 0) return 0;
    // A quit request ends the wait with 0 rather than an error code.
    if (PumpAndCheckQuit(L)) return 0;
  }
}

static const zvCommandEntry EventCommands[] = {
    {"WaitLeftMouse", EventWaitLeftMouse},
    {"WaitRightMouse", EventWaitRightMouse},
    {"WaitKeyDown", EventWaitKeyDown},
    {"IsKeyDown", EventIsKeyDown},
    {"WhileRightMouseDown", EventWhileRightMouseDown},
    {"WhileMouseDown", EventWhileMouseDown},
    {"WhileKeyDown", EventWhileKeyDown},
    {"IsLeftMouse", EventIsLeftMouse},
    {"IsRightMouse", EventIsRightMouse},
    {"BreakWhileMouseOn", EventBreakWhileMouseOn},
    {"SetEventTimeout", EventSetEventTimeout},
    {"GetEventCode", EventGetEventCode},
    {"LeftMouseQuit", EventLeftMouseQuit},
    {"EscapeQuit", EventEscapeQuit},
    {"CtrlCQuit", EventCtrlCQuit},
    {"EnableEvent", EventEnableEvent},
    {"DisableEvent", EventDisableEvent},
    {"RemoveButton", EventRemoveButton},
    {"RemoveKeyDown", EventRemoveKeyDown},
    {"ModifyButton", EventModifyButton},
    {"ModifyKeyDown", EventModifyKeyDown},
    {"WhileMouseOn", EventWhileMouseOn},
    {"CreateButton", EventCreateButton},
    {"CreateKeyDown", EventCreateKeyDown},
    {"FreeEventCache", EventFreeEventCache},
    {"ClearEvents", EventClearEvents},
    {"WaitEvent", EventWaitEvent},
    {"MouseX", EventMouseX},
    {"MouseY", EventMouseY},
    {"MakeButton", EventMakeButton},
    {"DeleteButton", EventDeleteButton},
    {"DisableButton", EventDisableButton},
    {"EnableButton", EventEnableButton},
    {"InstallEventHandler", EventInstallEventHandler},
    {"SetInterval", EventSetInterval},
    {"SetTimeout", EventSetTimeout},
    {"ClearInterval", EventClearInterval},
    {"ClearTimeout", EventClearTimeout},
    {"ChangeInterval", EventChangeInterval},
    {"DumpButtons", EventDumpButtons},
    {"JoyDir", EventJoyDir},
    {"JoyFire", EventJoyFire},
    {nullptr, nullptr},
};

int OpenEventLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, EventCommands, 0);
  RegisterCommandTable(EventCommands, "event");
  RegisterConstants(L, EventConstants);
  // Opening also starts the library, so its state is reset and the ARexx handler installed.
  return StartEventLibrary(L);
}

// The reset drops records without releasing their references, and the message names' table of an
// earlier machine is forgotten.
int StartEventLibrary(VmThread*) {
  ResetEventState();
  ForgetEventNames();
  SetRexxHandler(RunOnARexxHandler);
  return 0;
}

// Unlike StartEventLibrary, closing leaves the message names' table alone; the next open forgets
// it.
void CloseEventLibrary(VmThread* L) {
  (void)L;
  SetRexxHandler(nullptr);
  ResetEventState();
}
