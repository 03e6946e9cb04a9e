// What the X11 side of the display host shares: the X connection and window
// behind an SDL window, and a trap for the X errors of a few requests.
// Only the x11_*.cpp files include this (it brings in Xlib).
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

struct zvX11Link {
  Display* display;
  Window window;  // None when there is no SDL window
  bool own;       // the connection was opened for this link: close it
};

// The connection and window of an SDL window of the X11 driver; without a
// window (NULL) a connection of its own to the same server. False when the
// driver is not X11 or the server cannot be reached.
bool OpenX11Link(SDL_Window* window, zvX11Link* link);
void CloseX11Link(zvX11Link* link);

// The connections whose break the pump is left to handle (x11_lost.cpp;
// watching installs the I/O error handler): a connection is watched before
// its first request that may fail and forgotten before it is closed.
void WatchX11Connection(Display* display);
void ForgetX11Connection(Display* display);

// Errors of the requests between the two calls are caught instead of ending
// the program; EndX11Trap waits for the server and says whether one came.
void BeginX11Trap(Display* display);
bool EndX11Trap(Display* display);
