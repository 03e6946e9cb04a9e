// Where the pointer is, asked of the X server itself.
#include "platform/display/x11_host.h"
#include "platform/display/x11_link.h"

#include <SDL_syswm.h>

bool X11PointerPlace(SDL_Window* window, int* x, int* y, bool* leftDown) {
  zvX11Link link;
  if (!OpenX11Link(window, &link)) return false;
  Window root = None, child = None;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  bool found = XQueryPointer(link.display, DefaultRootWindow(link.display), &root, &child, x, y, &wx, &wy, &mask);
  CloseX11Link(&link);
  *leftDown = (mask & Button1Mask) != 0;
  return found;
}

// Whether the player holds the pointer itself (X11HoldPointer).
static bool PointerHold = false;

void X11HoldPointer(SDL_Window* window, bool on) {
  zvX11Link link;
  if (window == nullptr || !OpenX11Link(window, &link)) {
    PointerHold = false;  // a window gone took its hold along
    return;
  }
  if (on) {
    // No crossing: SDL lets go of the pointer whenever it enters the window.
    const unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    PointerHold = XGrabPointer(link.display, link.window, False, mask, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime) == GrabSuccess;
  } else if (PointerHold) {
    XUngrabPointer(link.display, CurrentTime);
    XFlush(link.display);
    PointerHold = false;
  }
  CloseX11Link(&link);
}

// A look through the connection's queue for a release of the left button
// in the window.
struct zvReleaseLook {
  Window window;
  bool found;
};

static Bool NoteLeftRelease(Display*, XEvent* ev, XPointer arg) {
  zvReleaseLook* look = reinterpret_cast<zvReleaseLook*>(arg);
  if (ev->type == ButtonRelease && ev->xbutton.button == Button1 && ev->xbutton.window == look->window)
    look->found = true;
  return False;  // the queue is looked through, not read: the release stays for SDL
}

bool X11ReleaseQueued(SDL_Window* window) {
  zvX11Link link;
  if (!OpenX11Link(window, &link)) return false;
  zvReleaseLook look{link.window, false};
  XEvent ev;
  XCheckIfEvent(link.display, &ev, NoteLeftRelease, reinterpret_cast<XPointer>(&look));
  CloseX11Link(&link);
  return look.found;
}

bool X11SendRelease(SDL_Window* window) {
  zvX11Link link;
  if (!OpenX11Link(window, &link)) return false;
  Window root = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  bool sent = false;
  if (XQueryPointer(link.display, link.window, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    XEvent ev{};
    XButtonEvent& b = ev.xbutton;
    b.type = ButtonRelease;
    b.display = link.display;
    b.window = link.window;
    b.root = root;
    b.time = CurrentTime;
    b.x = wx, b.y = wy;
    b.x_root = rx, b.y_root = ry;
    b.state = mask | Button1Mask;  // as a release has it: the buttons before it
    b.button = Button1;
    b.same_screen = True;
    sent = XSendEvent(link.display, link.window, False, ButtonReleaseMask, &ev) != 0;
    XFlush(link.display);
  }
  CloseX11Link(&link);
  return sent;
}

struct zvButtonPlace {
  bool fresh;  // it came, and nobody has taken it yet
  int x, y;
};

struct zvReleaseWatch {
  bool on;
  zvButtonPlace press;    // in the window
  zvButtonPlace release;  // on the screen
  zvButtonPlace click;    // the last press or release of the left or right button, in the window
};
static zvReleaseWatch Release;

void X11WatchRelease(bool on) {
  Release.press.fresh = Release.release.fresh = Release.click.fresh = false;
  PointerHold = false;  // the window's hold went with it
  if (on == Release.on || (on && !X11Video())) return;
  Release.on = on;
  // Off again, SDL drops the X events it still holds.
  SDL_EventState(SDL_SYSWMEVENT, on ? SDL_ENABLE : SDL_DISABLE);
}

void NoteWindowSystemEvent(const SDL_SysWMmsg* msg) {
  if (!Release.on || msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg->msg.x11.event;
  // The buttons the display takes.
  if ((x.type != ButtonPress && x.type != ButtonRelease) || (x.xbutton.button != Button1 && x.xbutton.button != Button3))
    return;
  Release.click = zvButtonPlace{true, x.xbutton.x, x.xbutton.y};
  if (x.xbutton.button != Button1) return;
  if (x.type == ButtonPress) {
    Release.press = zvButtonPlace{true, x.xbutton.x, x.xbutton.y};
  } else {
    Release.release = zvButtonPlace{true, x.xbutton.x_root, x.xbutton.y_root};
  }
}

bool X11TakeButtonPlace(int* x, int* y) {
  if (!Release.on || !Release.click.fresh) return false;
  Release.click.fresh = false;
  *x = Release.click.x;
  *y = Release.click.y;
  return true;
}

bool X11PressPlace(int* x, int* y) {
  if (!Release.on || !Release.press.fresh) return false;
  *x = Release.press.x;
  *y = Release.press.y;
  return true;
}

bool X11ReleasePlace(int* x, int* y) {
  if (!Release.on || !Release.release.fresh) return false;
  Release.release.fresh = false;
  *x = Release.release.x;
  *y = Release.release.y;
  return true;
}
