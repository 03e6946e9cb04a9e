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
