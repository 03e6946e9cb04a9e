// The event library's commands, by file.
#pragma once

#include "vm/object.h"

// Only declared here: every command takes it by pointer, so its layout is not needed in this
// header.
struct VmThread;

// event_labels.cpp
VmCommandResult EventCreateButton(VmThread* L);
// Appends a key record that holds its own copy of the key text, and returns an out-of-memory error
// if the record or the copy cannot be allocated.
VmCommandResult EventCreateKeyDown(VmThread* L);
VmCommandResult EventRemoveButton(VmThread* L);
VmCommandResult EventRemoveKeyDown(VmThread* L);
// Rewrites the rectangle of each of the three button records found under the id. Records that are
// missing are skipped without an error.
VmCommandResult EventModifyButton(VmThread* L);
VmCommandResult EventModifyKeyDown(VmThread* L);
// Enable and Disable first set the mode named by the type, then the enabled flag of the first
// record matching both type and id.
VmCommandResult EventEnableEvent(VmThread* L);
VmCommandResult EventDisableEvent(VmThread* L);
VmCommandResult EventClearEvents(VmThread* L);
// Dispatches with over labels skipped and turns a prepared label jump into GosubRepeatRequest.
VmCommandResult EventWhileMouseOn(VmThread* L);
VmCommandResult EventBreakWhileMouseOn(VmThread* L);
VmCommandResult EventGetEventCode(VmThread* L);
// A special label's record and mode (MOVEWINDOW ... ONKEYDOWNALL); other
// names change nothing. 0 or 1000.
int32_t RegisterSpecialLabel(VmThread* L, const char* name);

// event_input.cpp
VmCommandResult EventWaitLeftMouse(VmThread* L);
VmCommandResult EventWaitRightMouse(VmThread* L);
VmCommandResult EventWaitKeyDown(VmThread* L);
VmCommandResult EventIsKeyDown(VmThread* L);
VmCommandResult EventWhileMouseDown(VmThread* L);
VmCommandResult EventWhileRightMouseDown(VmThread* L);
VmCommandResult EventWhileKeyDown(VmThread* L);
VmCommandResult EventIsLeftMouse(VmThread* L);
VmCommandResult EventIsRightMouse(VmThread* L);
VmCommandResult EventMouseX(VmThread* L);
VmCommandResult EventMouseY(VmThread* L);
VmCommandResult EventSetEventTimeout(VmThread* L);
VmCommandResult EventFreeEventCache(VmThread* L);
VmCommandResult EventLeftMouseQuit(VmThread* L);
VmCommandResult EventEscapeQuit(VmThread* L);
VmCommandResult EventCtrlCQuit(VmThread* L);
// Pushes JOYNODIR whatever its argument is, and EventJoyFire always pushes 0.
VmCommandResult EventJoyDir(VmThread* L);
VmCommandResult EventJoyFire(VmThread* L);

// event_timers.cpp
VmCommandResult EventSetInterval(VmThread* L);
VmCommandResult EventSetTimeout(VmThread* L);
VmCommandResult EventClearInterval(VmThread* L);
VmCommandResult EventClearTimeout(VmThread* L);
VmCommandResult EventChangeInterval(VmThread* L);

// event_buttons.cpp
VmCommandResult EventMakeButton(VmThread* L);
VmCommandResult EventDeleteButton(VmThread* L);
VmCommandResult EventEnableButton(VmThread* L);
VmCommandResult EventDisableButton(VmThread* L);
VmCommandResult EventDumpButtons(VmThread* L);

// event_library.cpp
VmCommandResult EventWaitEvent(VmThread* L);
VmCommandResult EventInstallEventHandler(VmThread* L);
