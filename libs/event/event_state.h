// The event library's shared state: the global handlers, the label records,
// the interval and time-out records, the dispatcher's flags, the key names,
// and the callback message that the dispatcher hands to the invoker.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "libs/event/event_buttons.h"
#include "platform/system/timer_requests.h"
#include "vm/object.h"

struct VmThread;

// Rows of EventHandlerTable; row 18 is the userdata every global handler gets.
enum zvHandlerRow {
  ZV_ON_KEY_DOWN, ZV_ON_KEY_UP, ZV_ON_MOUSE_MOVE, ZV_CLOSE_WINDOW, ZV_MOVE_WINDOW, ZV_SIZE_WINDOW,
  ZV_ACTIVE_WINDOW, ZV_INACTIVE_WINDOW, ZV_HIDE_WINDOW, ZV_SHOW_WINDOW, ZV_ON_SAMPLE_LOOP, ZV_ON_SAMPLE_END,
  ZV_ON_MUSIC_END, ZV_ON_AREXX, ZV_ON_MOUSE_DOWN, ZV_ON_MOUSE_UP, ZV_ON_RIGHT_MOUSE_DOWN, ZV_ON_RIGHT_MOUSE_UP,
  ZV_HANDLER_USERDATA, ZV_HANDLER_ROWS
};
extern int32_t EventHandlerTable[ZV_HANDLER_ROWS];

struct zvEventLabel {
  zvEventLabel* next;
  int32_t type, id;
  int32_t x1, y1, x2, y2;
  char* key;  // own copy (key records); null when the copy failed
  int32_t enabled;
};
extern zvEventLabel* EventLabelList;

struct zvTimerFunc {
  int32_t id;
  int32_t function, userdata;  // registry references; userdata -1: none
};
// The records of the intervals, and of the time-outs, by id: an id has one
// record in each at most.
using zvTimerFuncTable = std::unordered_map<int32_t, zvTimerFunc>;
extern zvTimerFuncTable IntervalFuncs;
extern zvTimerFuncTable TimeoutFuncs;

// The dispatcher's timer walk: the request it polls next, while a walk runs.
extern zvTimerRequest* TimerCursor;
extern int32_t TimerWalkActive;

extern zvEventLabel* WhileMouseOnLabel;
extern int32_t EventCode, LastKeyCode;
extern int32_t ClickAllMode, RightClickAllMode, OverAllMode, KeyDownAllMode;

struct zvKeyName {
  const char* name;
  int32_t id;
};
enum { ZV_KEY_NAMES = 35, ZV_KEY_NAME_ESC = 4 };
extern const zvKeyName KeyNameTable[ZV_KEY_NAMES];
// The key id of a name (without regard to case), or -1.
int32_t FindKeyName(const char* text);
// The table's name of a key id, or null.
const char* KeyNameOf(int32_t id);

enum zvMessageKind {
  ZV_MSG_BUTTON = 1, ZV_MSG_KEY = 2, ZV_MSG_PLAIN = 3, ZV_MSG_SIZE = 4, ZV_MSG_MOVE = 5,
  ZV_MSG_INTERVAL = 6, ZV_MSG_TIMEOUT = 7, ZV_MSG_MOUSE_MOVE = 8, ZV_MSG_SOUND = 9, ZV_MSG_AREXX = 10
};

// The action names a message can carry; ZV_ACTION_TEXT: only its text.
enum zvActionName {
  ZV_ACTION_TEXT = -1,
  ZV_ON_KEY_DOWN_ACTION, ZV_ON_KEY_UP_ACTION, ZV_ON_MOUSE_DOWN_ACTION, ZV_ON_MOUSE_UP_ACTION,
  ZV_ON_RIGHT_MOUSE_DOWN_ACTION, ZV_ON_RIGHT_MOUSE_UP_ACTION, ZV_ON_MOUSE_OVER_ACTION, ZV_ON_MOUSE_OUT_ACTION,
  ZV_ON_MOUSE_MOVE_ACTION, ZV_INTERVAL_ACTION, ZV_TIMEOUT_ACTION, ZV_CLOSE_WINDOW_ACTION, ZV_MOVE_WINDOW_ACTION,
  ZV_SIZE_WINDOW_ACTION, ZV_ACTIVE_WINDOW_ACTION, ZV_INACTIVE_WINDOW_ACTION, ZV_HIDE_WINDOW_ACTION,
  ZV_SHOW_WINDOW_ACTION, ZV_ON_SAMPLE_LOOP_ACTION, ZV_ON_SAMPLE_END_ACTION, ZV_ON_MUSIC_END_ACTION,
  ZV_ON_AREXX_ACTION, ZV_ACTION_COUNT
};
// The text of an action name.
const char* ActionText(int action);

struct zvEventMessage {
  uint32_t kind;
  int32_t actionName;  // zvActionName of action, or ZV_ACTION_TEXT
  const zvBGPicButton* button;  // read only while the table is built
  int32_t function;
  int32_t userdata;
  int32_t id;
  char action[32];
  char key[32];
  int32_t soundTime, soundStarts;
  const char* rexxCommand;  // rexxCommandLength bytes, NULs and all
  size_t rexxCommandLength;
  char* rexxReply;  // allocated (rexxReplyLength bytes and a NUL); the caller frees it
  size_t rexxReplyLength;
};

// Builds the message table and calls the function through one protected
// call; 0 or the error code (1003 whenever QuitFlag is set afterwards).
int32_t InvokeEventCallback(VmThread* L, zvEventMessage* message);
// The message names' table is made for a machine by its first callback;
// the library's open forgets the table of an earlier machine.
void ForgetEventNames();
// One pass over every source; 0, a callback's error code, or -1 when a
// label event matched (JumpOffset then holds the jump).
int32_t DispatchEvents(VmThread* L, int fromWhileMouseOn, int* callbackRan);

// Runs the script's OnARexx handler for one command line that arrived at the
// program's ARexx port (the port calls it while the dispatcher services it);
// ZV_REXX_NO_HANDLER when no handler is installed.
int32_t RunOnARexxHandler(VmThread* L, const char* command, size_t length, std::string* reply);

// True while the running command was called from the script's main
// function, the only code a label's gosub may jump into.
bool CalledFromMainFunction(VmThread* L);
// The jump offset to a label from the current call, or false when the
// label does not exist or cannot be jumped to from here.
bool PrepareLabelJump(VmThread* L, const char* name);

// Frees one label record; clears WhileMouseOnLabel when it named it.
void FreeEventLabel(zvEventLabel* label);
// Removes the timer function of the id with its request; 0 or 1193 / 1194.
int32_t RemoveIntervalFunc(VmThread* L, int32_t id);
int32_t RemoveTimeoutFunc(VmThread* L, int32_t id);

// Back to the start-up state (labels, timers, modes, handlers), freeing
// records without releasing references.
void ResetEventState();

// Runs the event pump once; true when the program has to end.
bool PumpAndCheckQuit(VmThread* L);
// The pointer inside a label record's rectangle (both corners inclusive).
bool PointerInside(const zvEventLabel* label);
