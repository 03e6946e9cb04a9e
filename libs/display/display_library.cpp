// The display library: ChangeDisplaySize, SetTitle, MoveDisplay,
// HideDisplay, ShowDisplay.
#include <cstdio>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/position.h"
#include "libs/display/display.h"
#include "libs/libraries.h"
#include "objects/draw_target.h"
#include "platform/display/display_host.h"
#include "player/runtime.h"

// s->title takes up to TITLE_MAX bytes plus the closing zero.
enum : int32_t { TITLE_MAX = 255 };

// Sets the error's text to the size, such as "800x600", and returns the display-size error.
int32_t DisplaySizeRefused(int32_t width, int32_t height) {
  char size[32];
  std::snprintf(size, sizeof size, "%dx%d", (int)width, (int)height);
  SetErrorArgText(size);
  return ZV_ERR_DISPLAY_SIZE;
}

// A size that cannot be shown is refused before anything changes: a window
// too large for the desktop is never opened.
static VmCommandResult ChangeDisplaySize(VmThread* L) {
  CheckArgCount(L, 2, 4);
  if (DisplayHidden) return ZV_ERR_MINIMIZED;
  const zvBGPic* p = FindBGPic(DrawTarget.displayedBGPicId);
  if (p == nullptr) return ZV_ERR_NO_BGPIC;
  // Both sizes are read with the displayed picture's size as the reference value.
  int32_t width = CheckNumberOrPercentArg(L, 1, p->width, 1);
  int32_t height = CheckNumberOrPercentArg(L, 2, p->height, 1);
  int32_t smooth = GetOptionalIntArg(L, 3, 0);
  int32_t mode = GetOptionalIntArg(L, 4, -1);
  // KeepAspectSize may change width and height in place, or fail, before any mode is switched.
  int32_t code = KeepAspectSize(p->width, p->height, &width, &height);
  if (code != 0) return code;
  // Mode -1 keeps the current mode, and mode 0 must fit in a window first. The last argument tells
  // SwitchDisplayMode whether the size is unchanged.
  if (mode != -1) {
    if (mode == 0 && !CheckWindowFits(width, height)) return DisplaySizeRefused(width, height);
    code = SwitchDisplayMode(L, width, height, mode != 0, width == p->width && height == p->height);
    if (code != 0) return code;
  }
  // The fit is tested after any mode switch, with the mode now in force.
  if (!CheckDisplayFits(L, width, height)) return DisplaySizeRefused(width, height);
  return ResizeDisplay(L, width, height, 1, smooth);
}

static VmCommandResult SetTitle(VmThread* L) {
  CheckArgCount(L, 1, 1);
  size_t length = 0;
  const char* title = CheckStringArg(L, 1, &length);
  // A longer title is refused, not cut.
  if (length > TITLE_MAX) return ZV_ERR_WRONG_USAGE;
  zvPlayerState* s = GetPlayerState(L);
  std::memcpy(s->title, title, length);
  s->title[length] = '\0';
  SetWindowTitle(s->title);
  return 0;
}

static VmCommandResult MoveDisplay(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t x = CheckIntArg(L, 1), y = CheckIntArg(L, 2);
  // Arguments are checked before the hidden test, so bad arguments fail even while the display is
  // hidden.
  if (DisplayHidden) return ZV_ERR_MINIMIZED;
  MoveMainWindow(x, y);
  return 0;
}

static VmCommandResult HideDisplay(VmThread* L) {
  CheckArgCount(L, 0, 0);
  SetDisplayHidden(L, 1);
  return 0;
}

static VmCommandResult ShowDisplay(VmThread* L) {
  CheckArgCount(L, 0, 0);
  SetDisplayHidden(L, 0);
  return 0;
}

// The null pair ends the table.
static const zvCommandEntry DisplayCommands[] = {
    {"ChangeDisplaySize", ChangeDisplaySize},
    {"SetTitle", SetTitle},
    {"MoveDisplay", MoveDisplay},
    {"HideDisplay", HideDisplay},
    {"ShowDisplay", ShowDisplay},
    {nullptr, nullptr},
};

int OpenDisplayLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, DisplayCommands, 0);
  RegisterCommandTable(DisplayCommands, "display");
  return 0;
}
