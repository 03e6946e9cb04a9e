// The display until the display start-up exists: a host window of the
// applet's display size, filled with its background colour and titled with
// its title, so that the window and the display dump show something real.
#pragma once

#include "player/player_state.h"

struct VmThread;

int OpenDisplay(VmThread* L, zvPlayerState* state);
void CloseDisplay();
