// The X side of a window that covers the screen, as it comes and goes.
//
// SDL maps a full-screen window as a plain one and only then asks the
// window manager for full screen, and takes it back to a plain window
// before it unmaps it: each time the manager frames the window for a
// moment, title bar and all. The player says full screen in the window's
// state before the map, and takes its windows off the screen itself.
#include <X11/Xatom.h>

#include "platform/display/x11_host.h"
#include "platform/display/x11_link.h"

void X11AskFullScreenAtMap(SDL_Window* window) {
  zvX11Link link;
  if (window == nullptr || !OpenX11Link(window, &link)) return;
  Display* d = link.display;
  Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  Atom fullScreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  BeginX11Trap(d);
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, link.window, &a) != 0 && a.map_state == IsUnmapped) {
    // The states SDL set stay; full screen joins them.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool there = false;
    if (XGetWindowProperty(d, link.window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 32) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; i++) there = there || atoms[i] == fullScreen;
    }
    if (data != nullptr) XFree(data);
    if (!there)
      XChangeProperty(d, link.window, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<unsigned char*>(&fullScreen),
                      1);
  }
  EndX11Trap(d);
  CloseX11Link(&link);
}

void X11WithdrawWindow(SDL_Window* window) {
  zvX11Link link;
  if (window == nullptr || !OpenX11Link(window, &link)) return;
  XWindowAttributes a{};
  BeginX11Trap(link.display);
  if (XGetWindowAttributes(link.display, link.window, &a) != 0 && a.map_state != IsUnmapped)
    XWithdrawWindow(link.display, link.window, XScreenNumberOfScreen(a.screen));
  EndX11Trap(link.display);  // waits for the server: the window is off the screen now
  CloseX11Link(&link);
}
