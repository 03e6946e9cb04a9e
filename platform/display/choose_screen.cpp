// Choosing between a window on the screen and a screen of the display's own.
#include <cstdio>

#include "base/error_codes.h"
#include "gfx/pixel_format.h"
#include "platform/display/display_host.h"
#include "platform/locale/messages.h"
#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requesters.h"
#include "platform/display/display_settings.h"

// Asks whether the player may open a screen of its own for a window of
// width x height that does not fit; true for yes.
static bool AskForOwnScreen(int32_t width, int32_t height) {
  char text[512];
  std::snprintf(text, sizeof text, LookupCatalogText(MSG_SCREEN_TOO_SMALL), long(width), long(height));
  return ShowMessageBox("Zorvane", text, "Yes|No") == 1;
}

// A message box titled "Zorvane" with the catalog text filled with the size,
// and after it in parentheses what else the user should know, when given.
static void SayScreenSize(int message, int32_t width, int32_t height, const char* subject = nullptr) {
  char text[640];
  int used = std::snprintf(text, sizeof text, LookupCatalogText(message), long(width), long(height));
  if (subject != nullptr && used >= 0 && size_t(used) < sizeof text)
    std::snprintf(text + used, sizeof text - size_t(used), " (%s)", subject);
  ShowMessageBox("Zorvane", text, nullptr);
}

enum { ZV_LISTED_MODES_LIMIT = 256 };

// MODEID names no mode the screen lists: the message says so, and which
// numbers there are.
static void SayNoSuchMode(uint32_t modeId, int32_t outerW, int32_t outerH) {
  zvScreenModeItem modes[ZV_LISTED_MODES_LIMIT];
  int32_t count = ListScreenModes(modes, ZV_LISTED_MODES_LIMIT);
  char subject[128];
  if (count > 0)
    std::snprintf(subject, sizeof subject, "there is no mode %lu: the screen's modes are 0 to %ld", (unsigned long)modeId,
                  long(count - 1));
  else
    std::snprintf(subject, sizeof subject, "there is no mode %lu: the screen lists none", (unsigned long)modeId);
  SayScreenSize(MSG_MODEID_TOO_SMALL, outerW, outerH, subject);
}

// Whether width x height fits a screen (or mode) of screenW x screenH.
static bool Fits(int32_t width, int32_t height, int32_t screenW, int32_t screenH) {
  return width <= screenW && height <= screenH;
}

// The screen-mode requester, asked again while the mode chosen is smaller
// than the outer size outerW x outerH, unless the inner size width x height
// fits it: the window then goes borderless. The mode starts at MODEID when
// it is listed, else at the screen's current mode. Its mode and depth become
// MODEID and DEPTH; a cancel is 1003, a requester that cannot be shown 1000.
static int AskForScreenMode(zvDisplaySettings* state, int32_t width, int32_t height, int32_t outerW, int32_t outerH) {
  zvScreenModeItem modes[ZV_LISTED_MODES_LIMIT];
  int32_t count = ListScreenModes(modes, ZV_LISTED_MODES_LIMIT);
  int32_t current = CurrentScreenMode();
  int initial = 0;
  for (int i = 0; i < count; i++)
    if (modes[i].id == current) initial = i;
  for (int i = 0; i < count; i++)
    if (uint32_t(modes[i].id) == state->modeId) initial = i;
  for (;;) {
    int chosen = 0;
    int answer = RequestScreenMode(modes, count, initial, &chosen);
    if (answer < 0) return ZV_ERR_OUT_OF_MEMORY;
    if (answer == 0) return ZV_ERR_USER_ABORT;
    const zvScreenModeItem& mode = modes[chosen];
    bool whole = Fits(outerW, outerH, mode.width, mode.height);
    if (whole || Fits(width, height, mode.width, mode.height)) {
      if (!whole) state->borderless = 1;
      state->modeId = uint32_t(mode.id);
      state->depth = mode.depth;
      return 0;
    }
    SayScreenSize(MSG_SCREEN_SIZE_NEEDED, outerW, outerH);
    initial = chosen;
  }
}

// The mode of an own screen when MODEID is not given: the smallest that
// holds the outer size, or SCRWIDTH x SCRHEIGHT when both are given (0: the
// current screen's). A screen size smaller than the outer size gives way to
// it, unless the inner size fits, when the size stays and the window goes
// borderless. Taken with BESTFIT or both screen sizes given; -1 when the
// user is to choose.
static int32_t FitScreenMode(zvDisplaySettings* state, int32_t width, int32_t height, int32_t outerW, int32_t outerH) {
  int32_t wantedW = outerW, wantedH = outerH;
  bool sized = state->screenWidth >= 0 && state->screenHeight >= 0;
  if (sized) {
    int32_t w = state->screenWidth == 0 ? HostScreen.width : state->screenWidth;
    int32_t h = state->screenHeight == 0 ? HostScreen.height : state->screenHeight;
    if (Fits(outerW, outerH, w, h) || Fits(width, height, w, h)) {
      if (!Fits(outerW, outerH, w, h)) state->borderless = 1;
      wantedW = w;
      wantedH = h;
    }
  }
  int32_t mode = FindScreenMode(wantedW, wantedH, state->depth, 0);
  return state->bestFit || sized ? mode : -1;
}

int ChooseScreen(zvDisplaySettings* state, int32_t width, int32_t height) {
  int code = OpenHostScreen();
  if (code != 0) return code;
  StartDepth = DesktopDepth();
  // The outer size: the inner one with the frame the window manager draws
  // around a window with borders.
  int32_t frameW = 0, frameH = 0;
  if (!state->borderless) MeasureWindowFrame(width, height, state->sizeable, &frameW, &frameH);
  int32_t outerW = width + frameW, outerH = height + frameH;
  if (state->windowed == 1 && !Fits(outerW, outerH, HostScreen.width, HostScreen.height)) {
    if (state->borderless || !Fits(width, height, HostScreen.width, HostScreen.height)) {
      if (!AskForOwnScreen(outerW, outerH)) return ZV_ERR_USER_ABORT;
      state->windowed = 0;
    } else {
      state->borderless = 1;  // without its frame it fits: no question
      outerW = width;
      outerH = height;
    }
  }
  if (state->windowed == 1) {
    if (StartDepth < 9) return ZV_ERR_PALETTE_SCREEN;
    if ((code = CheckScreenFormat(-1)) == 0) TakeScreenFormat(-1, StartDepth);
    return code;
  }
  if (state->depth == -1) state->depth = StartDepth;
  int32_t mode = -1;
  if (state->modeId == 0xFFFFFFFFu) {
    mode = FitScreenMode(state, width, height, outerW, outerH);
  } else {
    // MODEID numbers the modes SDL lists (ListScreenModes).
    int32_t w = 0, h = 0;
    bool listed = state->modeId <= 0x7FFFFFFFu && ScreenModeSize(int32_t(state->modeId), &w, &h);
    if (listed && Fits(outerW, outerH, w, h)) {
      mode = int32_t(state->modeId);
    } else if (listed && !state->borderless && Fits(width, height, w, h)) {
      mode = int32_t(state->modeId);
      state->borderless = 1;
    } else if (!listed) {
      SayNoSuchMode(state->modeId, outerW, outerH);
    } else {
      SayScreenSize(MSG_MODEID_TOO_SMALL, outerW, outerH);
    }
  }
  if (mode >= 0) {
    state->modeId = uint32_t(mode);
  } else if ((code = AskForScreenMode(state, width, height, outerW, outerH)) != 0) {
    return code;
  }
  if (state->depth < 9) return ZV_ERR_PALETTE_SCREEN;
  const int32_t chosen = state->modeId <= 0x7FFFFFFFu ? int32_t(state->modeId) : -1;
  if ((code = CheckScreenFormat(chosen)) == 0) TakeScreenFormat(chosen, state->depth);
  return code;
}
