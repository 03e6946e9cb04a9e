// Where the pointer is, asked of the X server itself.
#include "player/platform/display/x11_host.h"
#include "player/platform/display/x11_link.h"

bool X11PointerPlace(SDL_Window* window, int* x, int* y, bool* leftDown) {
  zvX11Link link;
  if (!OpenX11Link(window, &link)) return false;
  Window root = None, child = None;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  // x and y receive the pointer's place on the root window; when the link cannot be opened, false
  // returns with the outputs untouched.
  bool found = XQueryPointer(link.display, DefaultRootWindow(link.display), &root, &child, x, y, &wx, &wy, &mask);
  CloseX11Link(&link);
  *leftDown = (mask & Button1Mask) != 0;
  return found;
}
