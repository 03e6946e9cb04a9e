// A FIXED window with borders: the window manager is asked not to move it,
// through the Motif hints that most managers read (the move function left
// out of the functions the frame offers).
#include <X11/Xatom.h>

#include "platform/display/x11_host.h"
#include "platform/display/x11_link.h"

// The Motif window manager hints: flags, functions, decorations, input
// mode, status; the flags say which of the next fields count.
enum : unsigned long {
  MWM_HINTS_FUNCTIONS = 1ul << 0,
  MWM_HINTS_DECORATIONS = 1ul << 1,
  MWM_FUNC_RESIZE = 1ul << 1,
  MWM_FUNC_MINIMIZE = 1ul << 3,
  MWM_FUNC_MAXIMIZE = 1ul << 4,
  MWM_FUNC_CLOSE = 1ul << 5,
  MWM_DECOR_ALL = 1ul << 0
};

bool X11KeepWindowInPlace(SDL_Window* window, int32_t sizeable) {
  zvX11Link link;
  if (window == nullptr || !OpenX11Link(window, &link)) return false;
  unsigned long functions = MWM_FUNC_MINIMIZE | MWM_FUNC_CLOSE;
  if (sizeable) functions |= MWM_FUNC_RESIZE | MWM_FUNC_MAXIMIZE;
  // Format 32 properties are longs in Xlib's hands, whatever their size.
  long hints[5] = {long(MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS), long(functions), long(MWM_DECOR_ALL), 0, 0};
  Atom motif = XInternAtom(link.display, "_MOTIF_WM_HINTS", False);
  BeginX11Trap(link.display);
  XChangeProperty(link.display, link.window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  bool failed = EndX11Trap(link.display);
  CloseX11Link(&link);
  return !failed;
}
