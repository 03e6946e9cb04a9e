// Defaults of the player state record.
#include "player/player_state.h"

#include <cstring>

#include "zv_flavour.h"

// The record arrives zero-filled, so only fields whose start-up value is not zero are stored here.
void SetPlayerDefaults(zvPlayerState* s) {
  s->modeId = 0xFFFFFFFFu;
  s->windowed = 1;
  s->backfillStartColor = -1;
  s->backfillEndColor = -1;
  s->backfillPicX = ZV_POSITION_CENTER;
  s->backfillPicY = ZV_POSITION_CENTER;
  // These applet header fields start at -1. The applet's backfill picture position starts centred,
  // like the program's own.
  s->appletBorderless = s->appletSizeable = s->appletFixed = -1;
  s->appletBackfillStartColor = s->appletBackfillEndColor = -1;
  s->appletBackfillPicX = s->appletBackfillPicY = ZV_POSITION_CENTER;
  s->appletHideTitleBar = -1;
  s->appletScreenWidth = s->appletScreenHeight = -1;
  s->appletDepth = -1;
  s->appletHidePointer = -1;
  s->appletNoModeSwitch = -1;
  s->picTransparency = -1;
  s->depth = -1;
  std::strcpy(s->title, "ZorvanePlayer");
  s->masterVolume = 30;
  s->displayWidth = 640;
  s->displayHeight = 480;
  s->displayX = s->displayY = ZV_POSITION_CENTER;
#if defined(ZV_FLAVOUR_MORPHOS)
  s->exeType = 1;
#else
  s->exeType = 2;
#endif
  // The field starts at -1 rather than the zero fill, since 0 is a valid descriptor (standard
  // input).
  s->startDirFd = -1;
  s->screenWidth = s->screenHeight = -1;
}
