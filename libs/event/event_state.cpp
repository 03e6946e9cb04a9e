// The event library's shared state and the small helpers its parts share.
#include "libs/event/event_state.h"

#include <cstdlib>
#include <strings.h>

#include "player/event_pump.h"
#include "platform/display/host_values.h"
#include "vm/aux.h"
#include "vm/debug.h"
#include "vm/state.h"

// One entry per zvHandlerRow (18 event rows and the userdata row), each -1 meaning that no
// reference is held.
int32_t EventHandlerTable[ZV_HANDLER_ROWS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1};
zvEventLabel* EventLabelList = nullptr;
zvTimerFuncTable IntervalFuncs;
zvTimerFuncTable TimeoutFuncs;
zvTimerRequest* TimerCursor = nullptr;
int32_t TimerWalkActive = 0;
zvEventLabel* WhileMouseOnLabel = nullptr;
int32_t EventCode = 0, LastKeyCode = 0;
int32_t ClickAllMode = 0, RightClickAllMode = 0, OverAllMode = 0, KeyDownAllMode = 0;

// Key names and their ids; ZV_KEY_NAME_ESC is the index of the ESC entry (4), and ZV_KEY_NAMES the
// entry count (35).
const zvKeyName KeyNameTable[ZV_KEY_NAMES] = {
    {"TAB", 272},     {"RETURN", 274},   {"ENTER", 273},  {"SPACE", 276},  {"ESC", 275},   {"UP", 256},
    {"DOWN", 257},    {"RIGHT", 258},    {"LEFT", 259},   {"HELP", 260},   {"BACKSPACE", 271},
    {"DEL", 277},     {"F1", 261},       {"F2", 262},     {"F3", 263},     {"F4", 264},    {"F5", 265},
    {"F6", 266},      {"F7", 267},       {"F8", 268},     {"F9", 269},     {"F10", 270},   {"F11", 278},
    {"F12", 279},     {"F13", 287},      {"F14", 288},    {"F15", 289},    {"F16", 290},   {"INSERT", 280},
    {"HOME", 281},    {"END", 282},      {"PAGEUP", 283}, {"PAGEDOWN", 284}, {"PRINT", 285}, {"PAUSE", 286},
};

// Linear search returning the id of the first name that matches without regard to case, e.g. "esc"
// gives 275.
int32_t FindKeyName(const char* text) {
  for (const zvKeyName& k : KeyNameTable)
    if (strcasecmp(k.name, text) == 0) return k.id;
  return -1;
}

const char* KeyNameOf(int32_t id) {
  for (const zvKeyName& k : KeyNameTable)
    if (k.id == id) return k.name;
  return nullptr;
}

bool CalledFromMainFunction(VmThread* L) {
  // A command with no frame below its own has no caller to inspect.
  if (L->frame <= L->frames) return false;
  const VmScriptClosure* caller = VmFrameScriptClosure(L->frame - 1);
  // A caller frame without a script closure is not the main function; a script prototype whose
  // lineDefined is 0 is.
  return caller != nullptr && caller->proto->lineDefined == 0;
}

bool PrepareLabelJump(VmThread* L, const char* name) {
  if (!CalledFromMainFunction(L)) return false;
  int32_t pc = LookupLabel(L, name);
  if (pc < 0) return false;
  // The offset is relative to the call site, e.g. label pc 40 with CurrentCallPc 25 gives 15.
  vmEngine.JumpOffset = pc - vmEngine.CurrentCallPc;
  return true;
}

void FreeEventLabel(zvEventLabel* label) {
  // Clearing the pointer first keeps WhileMouseOnLabel from naming freed memory.
  if (WhileMouseOnLabel == label) WhileMouseOnLabel = nullptr;
  std::free(label->key);
  std::free(label);
}

void ResetEventState() {
  while (EventLabelList != nullptr) {
    zvEventLabel* next = EventLabelList->next;
    // Freeing a type-10 record also sets the host's close-handled value back to 0.
    if (EventLabelList->type == 10) SetHostValue(nullptr, ZV_HOST_CLOSE_HANDLED, 0);
    FreeEventLabel(EventLabelList);
    EventLabelList = next;
  }
  // The records go without their references: the machine releases those.
  zvTimerFuncTable().swap(IntervalFuncs);
  zvTimerFuncTable().swap(TimeoutFuncs);
  // Rows go to -1 without ReleaseRef, like the timer records above.
  for (int32_t& ref : EventHandlerTable) ref = -1;
  TimerCursor = nullptr;
  TimerWalkActive = 0;
  WhileMouseOnLabel = nullptr;
  EventCode = LastKeyCode = 0;
  ClickAllMode = RightClickAllMode = OverAllMode = KeyDownAllMode = 0;
}

bool PumpAndCheckQuit(VmThread* L) {
  PumpEvents(L, nullptr);
  return vmEngine.QuitFlag != 0;
}

bool PointerInside(const zvEventLabel* r) {
  intptr_t x = GetHostValue(nullptr, 6), y = GetHostValue(nullptr, 7);
  // Inclusive on both corners: with x1 10 and x2 20, x 20 is inside and 21 outside.
  return x >= r->x1 && x <= r->x2 && y >= r->y1 && y <= r->y2;
}
