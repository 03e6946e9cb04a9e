// Label events: click, right-click, over and key records that make the
// dispatcher jump to a label built from the event, the ALL modes, and
// WhileMouseOn, which keeps the script in an over label's code while the
// pointer stays on its area.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/error_codes.h"
#include "libs/event/event_commands.h"
#include "libs/event/event_constants.h"
#include "libs/event/event_state.h"
#include "player/broker.h"
#include "platform/display/host_values.h"
#include "platform/system/waits.h"
#include "player/runtime.h"

// Starts from a zeroed record, so key, rectangle and next are null or zero. It is appended at the
// tail so that records are tested in creation order, and null is returned when allocation fails.
static zvEventLabel* AppendLabel(int32_t type, int32_t id) {
  zvEventLabel* r = static_cast<zvEventLabel*>(std::calloc(1, sizeof(zvEventLabel)));
  if (r == nullptr) return nullptr;
  r->type = type;
  r->id = id;
  r->enabled = 1;
  zvEventLabel** link = &EventLabelList;
  while (*link != nullptr) link = &(*link)->next;
  *link = r;
  return r;
}

static zvEventLabel* FindLabel(int32_t type, int32_t id) {
  for (zvEventLabel* r = EventLabelList; r != nullptr; r = r->next)
    if (r->type == type && r->id == id) return r;
  return nullptr;
}

// Walks the links from the head, so r must be in EventLabelList.
static void RemoveLabel(zvEventLabel* r) {
  zvEventLabel** link = &EventLabelList;
  while (*link != r) link = &(*link)->next;
  *link = r->next;
  FreeEventLabel(r);
}

// One button id makes one record of each of these types, all with the same rectangle. Remove and
// modify act on the three together.
static const int32_t kButtonTypes[] = {ZV_LABEL_OVER, ZV_LABEL_CLICK, ZV_LABEL_RIGHT_CLICK};

static void SetRectangle(zvEventLabel* r, VmThread* L) {
  r->x1 = CheckIntArg(L, 2);
  r->y1 = CheckIntArg(L, 3);
  r->x2 = CheckIntArg(L, 4);
  r->y2 = CheckIntArg(L, 5);
}

// The rectangle is read before any record exists. A failed allocation skips that type, and the
// command still returns 0. Creating the same id again appends further records, but FindLabel only
// ever reaches the first ones.
VmCommandResult EventCreateButton(VmThread* L) {
  CheckArgCount(L, 5, 5);
  int32_t id = CheckIntArg(L, 1);
  zvEventLabel shape{};
  SetRectangle(&shape, L);
  for (int32_t type : kButtonTypes) {
    zvEventLabel* r = AppendLabel(type, id);
    if (r == nullptr) continue;
    r->x1 = shape.x1, r->y1 = shape.y1, r->x2 = shape.x2, r->y2 = shape.y2;
  }
  return 0;
}

static char* CopyText(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

// The key text is copied, so the script string need not outlive the call. If the copy fails, the
// record stays listed with a null key, which LabelOfEntry never matches.
VmCommandResult EventCreateKeyDown(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  const char* key = CheckStringArg(L, 2, nullptr);
  zvEventLabel* r = AppendLabel(ZV_LABEL_KEY, id);
  if (r == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  r->key = CopyText(key);
  return r->key == nullptr ? ZV_ERR_OUT_OF_MEMORY : 0;
}

// Removes only the first record of each type with this id.
VmCommandResult EventRemoveButton(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  for (int32_t type : kButtonTypes)
    if (zvEventLabel* r = FindLabel(type, id)) RemoveLabel(r);
  return 0;
}

VmCommandResult EventRemoveKeyDown(VmThread* L) {
  CheckArgCount(L, 1, 1);
  if (zvEventLabel* r = FindLabel(ZV_LABEL_KEY, CheckIntArg(L, 1))) RemoveLabel(r);
  return 0;
}

VmCommandResult EventModifyButton(VmThread* L) {
  CheckArgCount(L, 5, 5);
  int32_t id = CheckIntArg(L, 1);
  zvEventLabel shape{};
  SetRectangle(&shape, L);
  for (int32_t type : kButtonTypes)
    if (zvEventLabel* r = FindLabel(type, id)) r->x1 = shape.x1, r->y1 = shape.y1, r->x2 = shape.x2, r->y2 = shape.y2;
  return 0;
}

VmCommandResult EventModifyKeyDown(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  const char* key = CheckStringArg(L, 2, nullptr);
  zvEventLabel* r = FindLabel(ZV_LABEL_KEY, id);
  if (r == nullptr) return 0;
  std::free(r->key);
  r->key = CopyText(key);
  return r->key == nullptr ? ZV_ERR_OUT_OF_MEMORY : 0;
}

// Type 10 says whether close requests are handled; 11 to 14 switch a mode.
static void SetEventMode(int32_t type, int32_t on) {
  switch (type) {
    case ZV_LABEL_CLOSE_WINDOW: SetHostValue(nullptr, ZV_HOST_CLOSE_HANDLED, on); break;
    case ZV_MODE_CLICK_ALL: ClickAllMode = on; break;
    case ZV_MODE_RIGHT_CLICK_ALL: RightClickAllMode = on; break;
    case ZV_MODE_OVER_ALL: OverAllMode = on; break;
    case ZV_MODE_KEY_DOWN_ALL: KeyDownAllMode = on; break;
    default: break;
  }
}

// The mode is set from the type even when no record has that id: DisableEvent with
// ZV_MODE_CLICK_ALL and id 5 clears ClickAllMode though no record has id 5.
static VmCommandResult SwitchEvent(VmThread* L, int32_t on) {
  CheckArgCount(L, 2, 2);
  int32_t type = CheckIntArg(L, 1), id = CheckIntArg(L, 2);
  SetEventMode(type, on);
  if (zvEventLabel* r = FindLabel(type, id)) r->enabled = on;
  return 0;
}

VmCommandResult EventEnableEvent(VmThread* L) { return SwitchEvent(L, 1); }
VmCommandResult EventDisableEvent(VmThread* L) { return SwitchEvent(L, 0); }

// Removing a close-window record also resets the host's close-handled value to 0. The ALL modes
// stay as they are.
VmCommandResult EventClearEvents(VmThread* L) {
  CheckArgCount(L, 0, 0);
  while (EventLabelList != nullptr) {
    zvEventLabel* r = EventLabelList;
    EventLabelList = r->next;
    if (r->type == ZV_LABEL_CLOSE_WINDOW) SetHostValue(L, ZV_HOST_CLOSE_HANDLED, 0);
    FreeEventLabel(r);
  }
  return 0;
}

// Each loop runs one dispatch pass. It ends on a pass that ran a callback, on a quit, when nothing
// can wake the wait, or when the pointer has left.
VmCommandResult EventWhileMouseOn(VmThread* L) {
  CheckArgCount(L, 0, 0);
  // Inside a callback no label may be jumped to, as for WaitEvent.
  if (zvBroker.CallbackDepth != 0) return ZV_ERR_WRONG_USAGE;
  if (WhileMouseOnLabel == nullptr || !PointerInside(WhileMouseOnLabel)) return 0;
  for (;;) {
    int ran = 0;
    int32_t code = DispatchEvents(L, 1, &ran);
    if (code > 0) return VmCommandResult(code);
    if (code == -1) return GosubRepeatRequest;
    if (!ran && WaitForSignals(L, 0) == 0) return 0;
    if (PumpAndCheckQuit(L) || ran) return 0;
    // A callback may have freed the record (which clears the label) or moved on.
    if (WhileMouseOnLabel == nullptr || !PointerInside(WhileMouseOnLabel)) return 0;
  }
}

// With the record cleared, the next WhileMouseOn returns at once.
VmCommandResult EventBreakWhileMouseOn(VmThread* L) {
  CheckArgCount(L, 0, 0);
  WhileMouseOnLabel = nullptr;
  return 0;
}

VmCommandResult EventGetEventCode(VmThread* L) {
  CheckArgCount(L, 0, 0);
  VmPushNumber(L, EventCode);
  return 1;
}

// Matches the name ignoring case, switches its mode on and appends a record of that type with id
// 0. For types 6 to 9 the mode switch does nothing. Unknown names return 0 and change nothing.
int32_t RegisterSpecialLabel(VmThread* L, const char* name) {
  static const struct {
    const char* name;
    int32_t type;
  } specials[] = {{"MOVEWINDOW", 6},        {"SIZEWINDOW", 7},         {"INACTIVEWINDOW", 8},
                  {"ACTIVEWINDOW", 9},      {"CLOSEWINDOW", 10},       {"ONBUTTONCLICKALL", 11},
                  {"ONBUTTONRIGHTCLICKALL", 12}, {"ONBUTTONOVERALL", 13}, {"ONKEYDOWNALL", 14}};
  (void)L;
  for (const auto& s : specials) {
    if (strcasecmp(s.name, name) != 0) continue;
    SetEventMode(s.type, 1);
    return AppendLabel(s.type, 0) == nullptr ? ZV_ERR_OUT_OF_MEMORY : 0;
  }
  return 0;
}
