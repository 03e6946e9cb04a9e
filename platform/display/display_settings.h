// What the display host reads of the player's settings, and what it chooses
// in their place: the window's or the screen's style, place and mode, and
// the applet the tray icon stands for. The player's state record
// (player/player_state.h) begins with it, so the host is handed the record
// as these settings and knows nothing else of it.
#pragma once

#include <cstdint>

enum { ZV_PATH_SIZE = 1024, ZV_TITLE_SIZE = 256, ZV_APPLET_TEXT_SIZE = 256 };

struct zvDisplaySettings {
  char scriptFile[ZV_PATH_SIZE];
  int startDirFd;  // the directory current before the applet's was made current; -1 none
  char appletName[ZV_APPLET_TEXT_SIZE];
  uint32_t modeId;
  int32_t windowed;
  int32_t displayMode;  // 0 none, 2 FULLSCREEN, 6 FAKEFULLSCREEN
  int32_t borderless, sizeable, fixed;
  int32_t backfillKind;
  int32_t backfillStartColor, backfillEndColor;
  int32_t backfillPicX, backfillPicY;
  int32_t hideTitleBar;
  int32_t backfillBrush;
  int32_t bestFit;
  int32_t depth;
  char title[ZV_TITLE_SIZE];
  int32_t displayX, displayY;
  int32_t noHide;
  int32_t screenWidth, screenHeight;
  int32_t hidePointer, noModeSwitch;
};
