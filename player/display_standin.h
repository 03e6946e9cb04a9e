// The display until the display host exists: a headless record of what the
// applet asked for, so that scripts run to their end without a window.
#pragma once

#include "player/player_state.h"

struct VmThread;

struct zvHeadlessDisplay {
  int open;
  int width, height;
  int color;
  char title[ZV_TITLE_SIZE];
};
extern zvHeadlessDisplay HeadlessDisplay;

// The display start-up: records the applet's display size, colour and title.
int OpenDisplay(VmThread* L, zvPlayerState* state);
void CloseDisplay();
