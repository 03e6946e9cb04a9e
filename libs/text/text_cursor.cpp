// The text cursor, the margins and the tab stops: Locate, SetMargins,
// ResetTabs, AddTab.
#include "base/error_codes.h"
#include "libs/text/text_commands.h"
#include "objects/draw_target.h"
#include "objects/text_state.h"
#include "player/runtime.h"
#include "vm/api.h"

VmCommandResult TextResetTabs(VmThread* L) {
  CheckArgCount(L, 0, 0);
  TabStops.count = 0;
  return 0;
}

// Each position in turn; the stops added before a failing one stay.
VmCommandResult TextAddTab(VmThread* L) {
  CheckArgCount(L, 1, 0);
  int n = VmGetTop(L);
  for (int i = 1; i <= n; i++) {
    int32_t position = CheckIntArg(L, i);
    if (TabStops.count >= ZV_MAX_TAB_STOPS) return ZV_ERR_INTERNAL_LIMIT;
    if (position < 0) return ZV_ERR_NEGATIVE_COORDINATES;
    // Behind every stop at or left of the position.
    int32_t at = 0;
    while (at < TabStops.count && TabStops.stops[at] <= position) at++;
    for (int32_t k = TabStops.count; k > at; k--) TabStops.stops[k] = TabStops.stops[k - 1];
    TabStops.stops[at] = position;
    TabStops.count++;
  }
  return 0;
}

VmCommandResult TextLocate(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t x = CheckIntArg(L, 1);
  int32_t y = CheckIntArg(L, 2);
  bool inside = x >= TextCursor.leftMargin && x <= TextCursor.rightMargin;
  TextCursor.x = inside ? x : TextCursor.leftMargin;
  TextCursor.y = y;
  return 0;
}

// The margins are clamped to the target first and must then still leave
// room: a left margin at or right of the clamped right margin is refused.
VmCommandResult TextSetMargins(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t left = CheckIntArg(L, 1);
  int32_t right = CheckIntArg(L, 2);
  if (CurrentTarget && right > CurrentTarget->width - 1) right = CurrentTarget->width - 1;
  if (left < 0) left = 0;
  if (left >= right) return ZV_ERR_WRONG_USAGE;
  TextCursor.leftMargin = left;
  TextCursor.rightMargin = right;
  TextCursor.x = left;
  TextCursor.y = 0;
  return 0;
}
