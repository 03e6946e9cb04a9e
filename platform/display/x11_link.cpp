// The X connection behind SDL's window, and the error trap.
#include "platform/display/x11_link.h"
#include "platform/display/x11_host.h"
#include "platform/display/display_lost.h"

#include <SDL_syswm.h>

#include <cstring>

// Compares the driver's name exactly with "x11"; a NULL name, as before SDL's video is set up,
// gives false.
bool X11Video() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

bool OpenX11Link(SDL_Window* window, zvX11Link* link) {
  *link = zvX11Link{nullptr, None, false};
  if (!X11Video()) return false;
  if (window == nullptr) {
    // The same server SDL talks to: its driver opens the DISPLAY named.
    link->display = XOpenDisplay(nullptr);
    link->own = link->display != nullptr;
    WatchX11Connection(link->display);
    return link->own;
  }
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // SDL's own connection: own stays false, so CloseX11Link never closes it.
  link->display = info.info.x11.display;
  link->window = info.info.x11.window;
  WatchX11Connection(link->display);
  return link->display != nullptr;
}

void WatchWindowConnection(SDL_Window* window) {
  zvX11Link link;
  OpenX11Link(window, &link);  // watches the connection; nothing to close
}

int X11ConnectionFd(SDL_Window* window) {
  if (window == nullptr || !X11Video()) return -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
    return -1;
  return ConnectionNumber(info.info.x11.display);
}

void FlushWindowConnection(SDL_Window* window) {
  zvX11Link link;
  // Once the loss is recorded, nothing more is sent on the connection.
  if (window != nullptr && !DisplayServerLost() && OpenX11Link(window, &link)) XFlush(link.display);
}

void CloseX11Link(zvX11Link* link) {
  if (link->own && link->display != nullptr) {
    ForgetX11Connection(link->display);
    XCloseDisplay(link->display);
  }
  *link = zvX11Link{nullptr, None, false};
}

// These are shared by one Begin/End pair, so traps must not nest: a second BeginX11Trap would save
// NoteError as the handler to restore.
static bool TrappedError = false;
static int (*FormerHandler)(Display*, XErrorEvent*) = nullptr;

static int NoteError(Display* display, XErrorEvent* event) {
  (void)display;
  (void)event;
  TrappedError = true;
  return 0;
}

void BeginX11Trap(Display* display) {
  // Syncing before swapping handlers makes errors of earlier requests reach the handler that was
  // in place.
  XSync(display, False);  // earlier errors belong to their own handler
  TrappedError = false;
  FormerHandler = XSetErrorHandler(NoteError);
}

bool EndX11Trap(Display* display) {
  // Waits for the server's answers, so errors of the trapped requests arrive before the former
  // handler returns.
  XSync(display, False);
  XSetErrorHandler(FormerHandler);
  FormerHandler = nullptr;
  return TrappedError;
}
