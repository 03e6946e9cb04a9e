// The event dispatcher: one pass over every source in a fixed order, each
// turning what waits into calls of script functions or into one label
// jump. No record pointer is kept across a callback: every list and the
// current drawing target are read again after each one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/name_case.h"
#include "libs/arexx/arexx.h"
#include "libs/event/event_state.h"
#include "player/broker.h"
#include "player/event_queue.h"
#include "platform/audio/sound_events.h"
#include "platform/display/host_values.h"
#include "platform/system/signals.h"
#include "platform/system/system_time.h"
#include "vm/aux.h"

// Copies a name into a message's 32-byte field.
static void CopyName(char field[32], const char* name) {
  // Names longer than 31 bytes are cut so the terminator always fits: a 40-character name keeps
  // its first 31 characters and field[31] becomes '\0'.
  size_t n = std::strlen(name);
  if (n > 31) n = 31;
  std::memcpy(field, name, n);
  field[n] = '\0';
}

// Starts from a zeroed message, so fields a caller does not set (id, key, button, sound and rexx
// fields) are zero or null. The action text gets the same 31-byte cut.
static zvEventMessage Message(uint32_t kind, zvActionName action, int32_t function, int32_t userdata) {
  zvEventMessage m{};
  m.kind = kind;
  m.function = function;
  m.userdata = userdata;
  m.actionName = action;
  CopyName(m.action, ActionText(action));
  return m;
}

// Uses the function in the given handler-table row with the table's shared userdata. *ran is set
// before the call, so a callback that fails still counts as having run.
static int32_t CallGlobal(VmThread* L, zvHandlerRow row, uint32_t kind, zvActionName action, int* ran) {
  zvEventMessage m = Message(kind, action, EventHandlerTable[row], EventHandlerTable[ZV_HANDLER_USERDATA]);
  *ran = 1;
  return InvokeEventCallback(L, &m);
}

// Calls the function of one fired interval or time-out.
static int32_t CallTimer(VmThread* L, int kind, int32_t id, int* ran) {
  // Interval records stay in IntervalFuncs after firing so they can fire again. An id with no
  // record returns 0 without a call.
  if (kind == ZV_TIMER_INTERVAL) {
    auto found = IntervalFuncs.find(id);
    if (found == IntervalFuncs.end()) return 0;
    zvEventMessage m = Message(ZV_MSG_INTERVAL, ZV_INTERVAL_ACTION, found->second.function, found->second.userdata);
    m.id = id;
    *ran = 1;
    return InvokeEventCallback(L, &m);
  }
  // Any other kind, such as ZV_TIMER_NONE, calls nothing.
  if (kind != ZV_TIMER_TIMEOUT) return 0;
  auto found = TimeoutFuncs.find(id);
  if (found == TimeoutFuncs.end()) return 0;
  zvEventMessage m = Message(ZV_MSG_TIMEOUT, ZV_TIMEOUT_ACTION, found->second.function, found->second.userdata);
  m.id = id;
  // The record is erased before the callback runs, so the callback cannot find this time-out
  // again. Its references live on in the local message and are released only after the call
  // returns; a userdata of -1 has no reference to release.
  TimeoutFuncs.erase(found);
  *ran = 1;
  int32_t code = InvokeEventCallback(L, &m);
  ReleaseRef(L, VM_REGISTRYINDEX, m.function);
  if (m.userdata != -1) ReleaseRef(L, VM_REGISTRYINDEX, m.userdata);
  return code;
}

// Walks pending timer requests through the shared TimerCursor, with TimerWalkActive set only for
// the length of the walk. The walk stops at the first nonzero code or when the poll hands back a
// null cursor, and the cursor is null again on both entry and exit.
static int32_t FireTimers(VmThread* L, int* ran) {
  TimerCursor = nullptr;
  if (TimerRequestList == nullptr) return 0;
  TimerWalkActive = 1;
  int32_t code = 0;
  do {
    int kind = ZV_TIMER_NONE;
    int32_t id = 0;
    // The first poll gets a null cursor. kind and id are preset, so if the poll leaves them
    // untouched, CallTimer sees ZV_TIMER_NONE and calls nothing.
    TimerCursor = PollTimerRequests(TimerCursor, &kind, &id);
    code = CallTimer(L, kind, id, ran);
  } while (code == 0 && TimerCursor != nullptr);
  TimerWalkActive = 0;
  TimerCursor = nullptr;
  return code;
}

static bool SoundHandlersInstalled() {
  return EventHandlerTable[ZV_ON_SAMPLE_LOOP] != -1 || EventHandlerTable[ZV_ON_SAMPLE_END] != -1 ||
         EventHandlerTable[ZV_ON_MUSIC_END] != -1;
}

// The installed-handler test is repeated before every fetch, so a callback that removes the last
// sound handler stops further fetching in this pass.
static int32_t DispatchSoundEvents(VmThread* L, int* ran) {
  int32_t type, id, time, starts;
  while (SoundHandlersInstalled() && FetchSoundEvent(&type, &id, &time, &starts) != 0) {
    zvHandlerRow row;
    zvActionName action;
    // Type 6 goes to the sample-loop row, 5 to sample end and 7 to music end. Other types, and
    // events whose own row holds -1, are fetched and dropped even when another sound handler is
    // set.
    switch (type) {
      case 6: row = ZV_ON_SAMPLE_LOOP, action = ZV_ON_SAMPLE_LOOP_ACTION; break;
      case 5: row = ZV_ON_SAMPLE_END, action = ZV_ON_SAMPLE_END_ACTION; break;
      case 7: row = ZV_ON_MUSIC_END, action = ZV_ON_MUSIC_END_ACTION; break;
      default: continue;
    }
    if (EventHandlerTable[row] == -1) continue;
    zvEventMessage m = Message(ZV_MSG_SOUND, action, EventHandlerTable[row], EventHandlerTable[ZV_HANDLER_USERDATA]);
    m.id = id;
    m.soundTime = time;
    m.soundStarts = starts;
    *ran = 1;
    int32_t code = InvokeEventCallback(L, &m);
    if (code != 0) return code;
  }
  return 0;
}

// Returns ZV_REXX_NO_HANDLER when no handler is installed, and unlike the other sources it never
// sets a ran flag. The command is copied into a local string so the message points at storage that
// lives through the call. A reply set by the callback is copied into *reply and then released with
// std::free, so it must come from the malloc family.
int32_t RunOnARexxHandler(VmThread* L, const char* command, size_t length, std::string* reply) {
  if (EventHandlerTable[ZV_ON_AREXX] == -1) return ZV_REXX_NO_HANDLER;
  const std::string line(command, length);
  zvEventMessage m =
      Message(ZV_MSG_AREXX, ZV_ON_AREXX_ACTION, EventHandlerTable[ZV_ON_AREXX], EventHandlerTable[ZV_HANDLER_USERDATA]);
  m.rexxCommand = line.data();
  m.rexxCommandLength = line.size();
  int32_t code = InvokeEventCallback(L, &m);
  if (m.rexxReply != nullptr) {
    reply->assign(m.rexxReply, m.rexxReplyLength);
    std::free(m.rexxReply);
  }
  return code;
}

// The handler is called only while the last move is no older than the broker's EventTimeout in
// milliseconds: a move 250 ms old with EventTimeout 200 just clears the flag. A nonzero code
// returns before the flag is cleared, so the move stays pending.
static int32_t DispatchMouseMove(VmThread* L, int* ran) {
  if (MouseMovedFlag == 0 || EventHandlerTable[ZV_ON_MOUSE_MOVE] == -1) return 0;
  zvTimeVal now;
  GetSystemTime(&now);
  SubtractTimeVal(&now, &MouseMoveTime);
  // 2 seconds and 345678 microseconds of difference give 2345 ms.
  uint32_t age = uint32_t(int64_t(now.seconds) * 1000 + now.microseconds / 1000);
  if (age <= uint32_t(zvBroker.EventTimeout)) {
    int32_t code = CallGlobal(L, ZV_ON_MOUSE_MOVE, ZV_MSG_MOUSE_MOVE, ZV_ON_MOUSE_MOVE_ACTION, ran);
    if (code != 0) return code;
  }
  MouseMovedFlag = 0;
  return 0;
}

// Edges are inclusive: with x1 = 10 and x2 = 20, both x = 10 and x = 20 are inside. With x1
// greater than x2, no point is inside.
static bool Inside(const zvEventLabel* r, int32_t x, int32_t y) {
  return x >= r->x1 && x <= r->x2 && y >= r->y1 && y <= r->y2;
}

// Compares through NameLowerCase, and both strings must end together, so "ab" does not match
// "abc".
static bool SameKeyText(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (NameLowerCase(uint8_t(*a)) != NameLowerCase(uint8_t(*b))) return false;
  return *a == *b;
}

// The key text a key record is compared with: the key's name, or its character.
static void LabelKeyText(int32_t id, char text[32]) {
  const char* name = KeyNameOf(id);
  if (name != nullptr) {
    std::snprintf(text, 32, "%s", name);
  } else {
    text[0] = char(id);
    text[1] = '\0';
  }
}

// The label a queue entry raises through record r, or false when r does not match it.
static bool LabelOfEntry(const zvEventLabel* r, const zvInputEvent* e, char name[64]) {
  // Types 2 and 5 match a left or right press (c == 1) inside the rectangle, giving ONBUTTONCLICK3
  // for id 3. In ALL mode the label is ONBUTTONCLICKALL, and the id goes to EventCode for
  // GetEventCode. Type 3 matches a key press (a == 1) whose text equals the record's key, ignoring
  // case. Types 6 to 10 match window entries by type alone.
  switch (r->type) {
    case 2:
    case 5: {
      int32_t wanted = r->type == 2 ? ZV_EVENT_LEFT_MOUSE : ZV_EVENT_RIGHT_MOUSE;
      if (e->type != wanted || e->c != 1 || !Inside(r, e->a, e->b)) return false;
      bool all = r->type == 2 ? ClickAllMode != 0 : RightClickAllMode != 0;
      const char* base = r->type == 2 ? "ONBUTTONCLICK" : "ONBUTTONRIGHTCLICK";
      if (all) {
        std::snprintf(name, 64, "%sALL", base);
        EventCode = r->id;
      } else {
        std::snprintf(name, 64, "%s%d", base, r->id);
      }
      return true;
    }
    case 3: {
      if (e->type != ZV_EVENT_KEY || e->a != 1 || r->key == nullptr) return false;
      char text[32];
      LabelKeyText(e->c, text);
      if (!SameKeyText(text, r->key)) return false;
      if (KeyDownAllMode) {
        std::snprintf(name, 64, "ONKEYDOWNALL");
        EventCode = r->id;
      } else {
        std::snprintf(name, 64, "ONKEYDOWN%d", r->id);
      }
      // Set before the jump is tried, so WhileKeyDown watches this key even when no label is
      // found.
      LastKeyCode = e->c;
      return true;
    }
    case 6: std::snprintf(name, 64, "MOVEWINDOW"); return e->type == ZV_EVENT_WINDOW_MOVED;
    case 7: std::snprintf(name, 64, "SIZEWINDOW"); return e->type == ZV_EVENT_WINDOW_RESIZED;
    case 8: std::snprintf(name, 64, "INACTIVEWINDOW"); return e->type == ZV_EVENT_INACTIVE;
    case 9: std::snprintf(name, 64, "ACTIVEWINDOW"); return e->type == ZV_EVENT_ACTIVE;
    case 10: std::snprintf(name, 64, "CLOSEWINDOW"); return e->type == ZV_EVENT_CLOSE;
    default: return false;
  }
}

// For each queued entry, in order, the first enabled record that matches decides. If its label can
// be prepared, only that entry is removed, and -1 asks the caller to jump. If it cannot, the
// remaining records are skipped for that entry, and the entry stays queued for
// DispatchInputEvents.
static int32_t DispatchLabelEvents(VmThread* L, int* ran) {
  if (EventQueue.lock == nullptr) return 0;
  // Stale entries reach neither labels nor handlers.
  ExpireQueuedEvents();
  if (EventLabelList == nullptr) return 0;
  // Held for the whole scan so that index i stays valid. Only PrepareLabelJump runs under it; no
  // callback does.
  std::lock_guard<std::recursive_mutex> hold(*EventQueue.lock);
  zvInputEvent e;
  for (int i = 0; ReadQueuedEvent(L, i, &e) != 0; i++) {
    for (const zvEventLabel* r = EventLabelList; r != nullptr; r = r->next) {
      char name[64];
      if (!r->enabled || !LabelOfEntry(r, &e, name)) continue;
      if (PrepareLabelJump(L, name)) {
        RemoveQueuedEvents(L, i, 0);
        if (e.type == ZV_EVENT_CLOSE) EndQuitRequest();  // the script has it now
        *ran = 1;
        return -1;
      }
      break;
    }
  }
  return 0;
}

static bool TargetOwnsButtons() {
  int32_t kind = CurrentTargetKind();
  return (kind == 1 || kind == 19) && CurrentButtonOwner() != nullptr;
}

// A button handler gets the button's own userdata, not the table's shared one. A handler of -1
// means none, and nothing is called.
static int32_t CallButton(VmThread* L, const zvBGPicButton* b, int32_t handler, zvActionName action, int* ran) {
  if (handler == -1) return 0;
  zvEventMessage m = Message(ZV_MSG_BUTTON, action, handler, b->userdata);
  m.button = b;
  *ran = 1;
  return InvokeEventCallback(L, &m);
}

// A mouse button entry against the current target's buttons.
static int32_t HitButtons(VmThread* L, const zvInputEvent* e, int* ran) {
  // A press marks the first active button under the pointer as pressed and calls its down handler.
  // A release calls the up handler only on the first active button under the pointer that holds
  // the press. If no release matched, the pressed marks of every enabled button are cleared, so a
  // press dragged off and released elsewhere never raises an up handler later.
  if (!TargetOwnsButtons()) return 0;
  bool left = e->type == ZV_EVENT_LEFT_MOUSE, press = e->c == 1;
  zvBGPicButton* list = CurrentButtonOwner()->buttons;
  for (zvBGPicButton* b = list; b != nullptr; b = b->next) {
    if (!ButtonActive(b) || !ButtonContains(b, e->a, e->b)) continue;
    int32_t* pressed = left ? &b->leftPressed : &b->rightPressed;
    if (press) {
      *pressed = 1;
      return CallButton(L, b, left ? b->onmousedown : b->onrightmousedown, left ? ZV_ON_MOUSE_DOWN_ACTION : ZV_ON_RIGHT_MOUSE_DOWN_ACTION,
                        ran);
    }
    if (*pressed == 0) continue;
    *pressed = 0;
    return CallButton(L, b, left ? b->onmouseup : b->onrightmouseup, left ? ZV_ON_MOUSE_UP_ACTION : ZV_ON_RIGHT_MOUSE_UP_ACTION, ran);
  }
  if (!press)
    for (zvBGPicButton* b = list; b != nullptr; b = b->next)
      if (b->enabled) (left ? b->leftPressed : b->rightPressed) = 0;
  return 0;
}

// The key text a key handler gets.
static void HandlerKeyText(int32_t id, char text[32]) {
  // Ids below 256 are the character itself. Ids 272, 273 and 274, and 276 get the fixed texts of
  // eight spaces, a newline and one space. Other ids take their KeyNameOf name or, failing that,
  // their low byte.
  if (id < 256) {
    text[0] = char(id);
    text[1] = '\0';
    return;
  }
  const char* name = KeyNameOf(id);
  if (id == 272) {
    CopyName(text, "        ");
  } else if (id == 273 || id == 274) {
    CopyName(text, "\n");
  } else if (id == 276) {
    CopyName(text, " ");
  } else if (name != nullptr) {
    CopyName(text, name);
  } else {
    text[0] = char(id);
    text[1] = '\0';
  }
}

// A mouse entry calls the global handler for its button and direction, then, if that returned 0,
// the buttons under the pointer, even when no global handler is set. A key entry calls the
// key-down or key-up handler with its key text. Window entries are looked up in windowRows, and
// unlisted types call nothing.
static int32_t HandleInputEvent(VmThread* L, const zvInputEvent* e, int* ran) {
  switch (e->type) {
    case ZV_EVENT_LEFT_MOUSE:
    case ZV_EVENT_RIGHT_MOUSE: {
      bool left = e->type == ZV_EVENT_LEFT_MOUSE, press = e->c == 1;
      zvHandlerRow row = left ? (press ? ZV_ON_MOUSE_DOWN : ZV_ON_MOUSE_UP)
                              : (press ? ZV_ON_RIGHT_MOUSE_DOWN : ZV_ON_RIGHT_MOUSE_UP);
      // Indexed by row minus ZV_ON_MOUSE_DOWN, so this order must follow the order of the four
      // mouse rows in zvHandlerRow.
      static const zvActionName actions[] = {ZV_ON_MOUSE_DOWN_ACTION, ZV_ON_MOUSE_UP_ACTION, ZV_ON_RIGHT_MOUSE_DOWN_ACTION, ZV_ON_RIGHT_MOUSE_UP_ACTION};
      if (EventHandlerTable[row] != -1) {
        int32_t code = CallGlobal(L, row, ZV_MSG_PLAIN, actions[row - ZV_ON_MOUSE_DOWN], ran);
        if (code != 0) return code;
      }
      return HitButtons(L, e, ran);
    }
    case ZV_EVENT_KEY: {
      zvHandlerRow row = e->a == 1 ? ZV_ON_KEY_DOWN : ZV_ON_KEY_UP;
      if (EventHandlerTable[row] == -1) return 0;
      zvEventMessage m = Message(ZV_MSG_KEY, e->a == 1 ? ZV_ON_KEY_DOWN_ACTION : ZV_ON_KEY_UP_ACTION, EventHandlerTable[row],
                                 EventHandlerTable[ZV_HANDLER_USERDATA]);
      HandlerKeyText(e->c, m.key);
      *ran = 1;
      return InvokeEventCallback(L, &m);
    }
    default: break;
  }
  struct WindowRow {
    int32_t type;
    zvHandlerRow row;
    uint32_t kind;
    zvActionName action;
  };
  static const WindowRow windowRows[] = {
      {ZV_EVENT_WINDOW_MOVED, ZV_MOVE_WINDOW, ZV_MSG_MOVE, ZV_MOVE_WINDOW_ACTION},
      {ZV_EVENT_WINDOW_RESIZED, ZV_SIZE_WINDOW, ZV_MSG_SIZE, ZV_SIZE_WINDOW_ACTION},
      {ZV_EVENT_INACTIVE, ZV_INACTIVE_WINDOW, ZV_MSG_PLAIN, ZV_INACTIVE_WINDOW_ACTION},
      {ZV_EVENT_CLOSE, ZV_CLOSE_WINDOW, ZV_MSG_PLAIN, ZV_CLOSE_WINDOW_ACTION},
      {ZV_EVENT_ACTIVE, ZV_ACTIVE_WINDOW, ZV_MSG_PLAIN, ZV_ACTIVE_WINDOW_ACTION},
      {ZV_EVENT_HIDDEN, ZV_HIDE_WINDOW, ZV_MSG_PLAIN, ZV_HIDE_WINDOW_ACTION},
      {ZV_EVENT_SHOWN, ZV_SHOW_WINDOW, ZV_MSG_PLAIN, ZV_SHOW_WINDOW_ACTION},
  };
  for (const WindowRow& w : windowRows)
    if (w.type == e->type) return EventHandlerTable[w.row] == -1 ? 0 : CallGlobal(L, w.row, w.kind, w.action, ran);
  return 0;
}

// Every queued entry is consumed, handled or not; the lock is not held
// while a callback runs, so the pump inside it can queue more.
static int32_t DispatchInputEvents(VmThread* L, int* ran) {
  // Always reads index 0, so entries go oldest first, and entries a callback queues are handled in
  // this same call. A nonzero code stops the loop and leaves later entries queued.
  if (EventQueue.lock == nullptr) return 0;
  for (;;) {
    zvInputEvent e;
    {
      std::lock_guard<std::recursive_mutex> hold(*EventQueue.lock);
      if (ReadQueuedEvent(L, 0, &e) == 0) return 0;
      RemoveQueuedEvents(L, 0, 0);
    }
    if (e.type == ZV_EVENT_CLOSE) EndQuitRequest();  // the script has it now
    int32_t code = HandleInputEvent(L, &e, ran);
    if (code != 0) return code;
  }
}

// Fires on every pass while the pointer is inside an enabled type-1 record, not only on entry.
// WhileMouseOnLabel is left on the record tried, so WhileMouseOn can keep watching its rectangle.
static int32_t DispatchOverLabels(VmThread* L, int32_t x, int32_t y, int* ran) {
  for (zvEventLabel* r = EventLabelList; r != nullptr; r = r->next) {
    if (!r->enabled || r->type != 1 || !Inside(r, x, y)) continue;
    char name[64];
    if (OverAllMode) {
      std::snprintf(name, sizeof name, "ONBUTTONOVERALL");
      EventCode = r->id;
    } else {
      std::snprintf(name, sizeof name, "ONBUTTONOVER%d", r->id);
    }
    WhileMouseOnLabel = r;
    if (PrepareLabelJump(L, name)) {
      *ran = 1;
      return -1;
    }
  }
  return 0;
}

// One walk of the hover rule; true when it called a handler (the walk then
// starts again from the head).
static bool HoverStep(VmThread* L, int32_t x, int32_t y, int* ran, int32_t* code) {
  // Only the first enabled button holding a press may change state while it holds it, so dragging
  // over others raises nothing on them. Otherwise each active button gains pointerOver when
  // hovered and loses it when not. The first change with a handler calls it and returns true;
  // changes whose handler is -1 are recorded with no call, and the walk goes on.
  if (!TargetOwnsButtons()) return false;
  zvBGPicButton* list = CurrentButtonOwner()->buttons;
  zvBGPicButton *captured = nullptr, *hovered = nullptr;
  for (zvBGPicButton* b = list; b != nullptr && (captured == nullptr || hovered == nullptr); b = b->next) {
    if (captured == nullptr && b->enabled && (b->leftPressed || b->rightPressed)) captured = b;
    if (hovered == nullptr && ButtonActive(b) && ButtonContains(b, x, y)) hovered = b;
  }
  for (zvBGPicButton* b = list; b != nullptr; b = b->next) {
    if (!ButtonActive(b) || (captured != nullptr && b != captured)) continue;
    int32_t handler;
    zvActionName action;
    if (b == hovered && !b->pointerOver) {
      b->pointerOver = 1;
      handler = b->onmouseover, action = ZV_ON_MOUSE_OVER_ACTION;
    } else if (b != hovered && b->pointerOver) {
      b->pointerOver = 0;
      handler = b->onmouseout, action = ZV_ON_MOUSE_OUT_ACTION;
    } else {
      continue;
    }
    if (handler == -1) continue;
    *code = CallButton(L, b, handler, action, ran);
    return true;
  }
  return false;
}

// Sources run in this order, and the first nonzero code ends the pass and is returned; -1 means a
// label jump was prepared. *callbackRan tells whether any script function ran. The pointer
// position is read once, so over labels and hover use the same point. fromWhileMouseOn skips over
// labels, so WhileMouseOn does not jump to one again.
int32_t DispatchEvents(VmThread* L, int fromWhileMouseOn, int* callbackRan) {
  *callbackRan = 0;
  int32_t code = FireTimers(L, callbackRan);
  if (code == 0) code = DispatchSoundEvents(L, callbackRan);
  if (code == 0) code = DispatchMouseMove(L, callbackRan);
  if (code == 0) code = ServiceRexxPort(L, 1, callbackRan);
  if (code == 0) code = DispatchLabelEvents(L, callbackRan);
  if (code == 0) code = DispatchInputEvents(L, callbackRan);
  if (code != 0) return code;
  int32_t x = int32_t(GetHostValue(nullptr, 6)), y = int32_t(GetHostValue(nullptr, 7));
  if (!fromWhileMouseOn) {
    code = DispatchOverLabels(L, x, y, callbackRan);
    if (code != 0) return code;
  }
  // Repeats until a walk makes no call or a call returns nonzero. Each call flips a pointerOver
  // flag, so the walks settle.
  while (code == 0 && HoverStep(L, x, y, callbackRan, &code)) {
  }
  return code;
}
