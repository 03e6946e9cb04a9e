// Sizing a borderless window by its size gadget, the bottom-right corner.
// As with the drag strip (window_drag.cpp), the player resizes the window
// itself, with or without a window manager: the window follows the pointer
// only while the server says the left button is down. Each new size comes
// back as the window's size event, which the pump turns into the display's
// resize and the script's SizeWindow, as for a framed window's gadget. The
// release's own place on the screen gives the last size, and the pointer is
// held while it lasts, as for the strip (window_drag.cpp).
#include "platform/display/display_host.h"
#include "platform/display/host_view.h"
#include "platform/display/x11_host.h"

struct zvWindowSizing {
  bool active;
  bool sized;            // the window has followed the held button
  bool resent;           // a release that went astray was sent again
  int offsetX, offsetY;  // from the pointer to the window's bottom-right corner at the press
  int askedW, askedH;    // the size asked last
};
static zvWindowSizing Sizing;

bool StartWindowSizing(int32_t x, int32_t y) {
  const zvHostView& v = HostView;
  Sizing.active = false;
  if (v.window == nullptr || v.composed || DisplayHidden || !WindowStyle.borderless || !WindowStyle.sizeable)
    return false;
  // The press's own place, which the server stamps on it.
  int px = 0, py = 0;
  if (X11PressPlace(&px, &py)) x = px, y = py;
  int w = 0, h = 0;
  SDL_GetWindowSize(v.window, &w, &h);
  if (x < w - ZV_SIZE_GADGET || y < h - ZV_SIZE_GADGET || x >= w || y >= h) return false;
  Sizing = zvWindowSizing{true, false, false, w - x, h - y, w, h};
  X11HoldPointer(v.window, true);
  return true;
}

bool WindowSizingActive() { return Sizing.active; }

// The window's size for the pointer at x, y (window coordinates): from 1 x 1
// up to the screen's size. A size asked already is asked again only when
// again is set.
static void SizeWindowTo(int x, int y, bool again) {
  int w = x + Sizing.offsetX, h = y + Sizing.offsetY;
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (w > HostScreen.width) w = HostScreen.width;
  if (h > HostScreen.height) h = HostScreen.height;
  // Asked by what was asked, not by SDL's size: a window manager may not
  // have carried out a request yet.
  if (again || w != Sizing.askedW || h != Sizing.askedH) {
    SDL_SetWindowSize(HostView.window, w, h);
    // SDL waits for the server there, reading what it sends meanwhile (the
    // pointer's next moves, the release) into the connection's queue, where
    // the event wait, which watches the connection, would not see them:
    // they join SDL's queue, which the pump is draining.
    SDL_PumpEvents();
  }
  Sizing.askedW = w;
  Sizing.askedH = h;
}

void FollowWindowSizing() {
  if (!Sizing.active) return;
  if (HostView.window == nullptr || DisplayHidden) {
    Sizing.active = false;
    X11HoldPointer(HostView.window, false);
    return;
  }
  // The pointer now: a button already let go leaves the size to its
  // release, or, with the release lost, to the pointer's place now.
  int px = 0, py = 0;
  bool held = PointerHeld(&px, &py);
  if (!held) {
    if (!ReleaseLost(&Sizing.resent)) return;
    Sizing.active = false;
    X11HoldPointer(HostView.window, false);
  }
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(HostView.window, &wx, &wy);
  SizeWindowTo(px - wx, py - wy, !held);
  Sizing.sized = true;
}

void EndWindowSizing(int32_t x, int32_t y) {
  if (!Sizing.active) return;
  Sizing.active = false;
  X11HoldPointer(HostView.window, false);
  if (HostView.window == nullptr || DisplayHidden) return;
  // The release's place on the screen, as the server saw it, gives the size
  // (the window's top left corner has not moved): the last moves and the
  // release may have come in one go, before the window could follow them.
  // The size is asked even when it was asked already, for a window manager
  // that let a request go.
  int rx = 0, ry = 0;
  if (X11ReleasePlace(&rx, &ry)) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(HostView.window, &wx, &wy);
    SizeWindowTo(rx - wx, ry - wy, true);
    return;
  }
  // Without it: moves and release that came before the window could follow
  // leave the release's place in the window; once it has followed, the
  // last size seen with the button down stands.
  if (!Sizing.sized) SizeWindowTo(x, y, true);
  else SizeWindowTo(Sizing.askedW - Sizing.offsetX, Sizing.askedH - Sizing.offsetY, true);
}

void CancelWindowSizing() {
  if (!Sizing.active) return;
  Sizing.active = false;
  X11HoldPointer(HostView.window, false);
}
