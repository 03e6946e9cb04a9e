// Choosing between a window on the screen and a screen of the display's own.
#include <cstdio>

#include "gfx/pixel_format.h"
#include "player/messages.h"
#include "player/platform/display_host.h"
#include "player/platform/requesters.h"
#include "player/player_state.h"

// Asks whether the player may open a screen of its own for a window of
// width x height that does not fit; true for yes.
static bool AskForOwnScreen(int32_t width, int32_t height) {
  char text[512];
  std::snprintf(text, sizeof text, LookupCatalogText(MSG_SCREEN_TOO_SMALL), long(width), long(height));
  return ShowMessageBox("Zorvane", text, "Yes|No") == 1;
}

int ChooseScreen(zvPlayerState* state, int32_t width, int32_t height) {
  int code = OpenHostScreen();
  if (code != 0) return code;
  StartDepth = PixelFormatDepth(ScreenPixelFormat());
  // The window system draws a window's frame outside the inner area SDL
  // gives; the outer size here is the inner one.
  int32_t outerW = width, outerH = height;
  bool fits = outerW <= HostScreen.width && outerH <= HostScreen.height;
  if (state->windowed == 1 && !fits) {
    if (!AskForOwnScreen(outerW, outerH)) return 1003;
    state->windowed = 0;
  }
  if (state->windowed == 1) return 0;
  if (state->depth == -1) state->depth = StartDepth;
  // A mode number of the original machines means nothing here: the mode is
  // always chosen from SDL's.
  int32_t wantedW = outerW, wantedH = outerH;
  if (state->screenWidth >= 0 && state->screenHeight >= 0) {
    int32_t w = state->screenWidth == 0 ? HostScreen.width : state->screenWidth;
    int32_t h = state->screenHeight == 0 ? HostScreen.height : state->screenHeight;
    if (w >= outerW && h >= outerH) {
      wantedW = w;
      wantedH = h;
    }
  }
  int32_t mode = FindScreenMode(wantedW, wantedH, state->depth, 0);
  if (mode < 0) mode = FindScreenMode(outerW, outerH, state->depth, 0);
  if (mode < 0) {
    char text[512];
    std::snprintf(text, sizeof text, LookupCatalogText(MSG_SCREEN_SIZE_NEEDED), long(outerW), long(outerH));
    ShowMessageBox("Zorvane", text, nullptr);
    return 1003;
  }
  state->modeId = uint32_t(mode);
  if (state->depth < 9) return 1152;
  return 0;
}
