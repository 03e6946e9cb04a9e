// Losing the display server: the X server the player's windows live on goes
// away (killed, crashed, its socket closed). The run then ends through the
// player's shutdown with a report, never through the X library's exit.
#pragma once

#include <cstdint>

// True once any connection of the player's to the X server broke.
bool DisplayServerLost();
// The error a run ends with when its display server went away: 1238, with
// the report's text put into ErrorArgText; 0 while the server is there.
int32_t LostDisplayError();
// The player's end for a loss that cannot wait for the pump (see
// x11_lost.cpp): it runs the shutdown and leaves the process; it must not
// return. NULL: none (the process then exits with a failure status).
void SetDisplayLostEnd(void (*end)());

// Installs the X library's I/O error handler of the player (once, from the
// main task, when SDL's video driver is X11).
void InstallX11LossHandler();
// Forgets every watched connection (before SDL closes its own).
void ForgetDisplayConnections();
