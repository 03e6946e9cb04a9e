// Dragging a borderless window by its drag strip. The window follows the
// pointer only while the server says the left button is down, never after
// the release: a move that a window manager starts from a press may begin
// after a quick click's release and then keeps the window on the pointer
// until the next click. The release's own place on the screen is where the
// window ends, however fast the pointer went and whatever it did after.
// While the drag lasts the player holds the pointer (X11HoldPointer), so
// that the moves and the release come to the window wherever the pointer
// goes; a release lost all the same is sent again from the pointer's place
// (ReleaseLost).
#include "platform/display/display_host.h"
#include "platform/display/host_view.h"
#include "platform/display/x11_host.h"

// The strip where a title bar would be (font height 8, top border 2, and
// one line), over the whole width of the window.
enum { ZV_DRAG_STRIP_HEIGHT = 11 };

struct zvWindowDrag {
  bool active;
  bool moved;            // the window has followed the held button
  bool resent;           // a release that went astray was sent again
  int offsetX, offsetY;  // the pointer's place in the window at the press
};
static zvWindowDrag Drag;

bool StartWindowDrag(int32_t x, int32_t y) {
  const zvHostView& v = HostView;
  Drag.active = false;
  if (v.window == nullptr || v.composed || DisplayHidden || !WindowStyle.borderless || WindowStyle.fixed) return false;
  // The press's own place, which the server stamps on it.
  int px = 0, py = 0;
  if (X11PressPlace(&px, &py)) x = px, y = py;
  int w = 0, h = 0;
  SDL_GetWindowSize(v.window, &w, &h);
  if (x < 0 || y < 0 || x >= w || y >= ZV_DRAG_STRIP_HEIGHT) return false;
  // The strip's own corner belongs to the size gadget.
  if (WindowStyle.sizeable && x >= w - ZV_SIZE_GADGET && y >= h - ZV_SIZE_GADGET) return false;
  Drag = zvWindowDrag{true, false, false, x, y};
  X11HoldPointer(v.window, true);
  return true;
}

bool WindowDragActive() { return Drag.active; }

static void PlaceWindow(int x, int y) {
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(HostView.window, &wx, &wy);
  if (x != wx || y != wy) SDL_SetWindowPosition(HostView.window, x, y);
}

bool PointerHeld(int* x, int* y) {
  bool down = false;
  if (!X11PointerPlace(HostView.window, x, y, &down)) down = (SDL_GetGlobalMouseState(x, y) & SDL_BUTTON_LMASK) != 0;
  return down;
}

bool ReleaseLost(bool* resent) {
  // A release the server sent to the window came before its answer to
  // PointerHeld: it waits in the connection's queue or in SDL's.
  if (X11ReleaseQueued(HostView.window)) return false;
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP) > 0) return false;
  // One that went astray comes again, from the pointer's place now; should
  // SDL not pass that on either, the follower ends by itself.
  if (*resent || !X11SendRelease(HostView.window)) return true;
  *resent = true;
  return false;
}

void FollowWindowDrag() {
  if (!Drag.active) return;
  if (HostView.window == nullptr || DisplayHidden) {
    Drag.active = false;
    X11HoldPointer(HostView.window, false);
    return;
  }
  // The pointer now: a button already let go leaves the place to its
  // release, or, with the release lost, to the pointer's place now.
  int px = 0, py = 0;
  bool held = PointerHeld(&px, &py);
  if (!held) {
    if (!ReleaseLost(&Drag.resent)) return;
    Drag.active = false;
    X11HoldPointer(HostView.window, false);
  }
  PlaceWindow(px - Drag.offsetX, py - Drag.offsetY);
  Drag.moved = true;
}

void EndWindowDrag(int32_t x, int32_t y) {
  if (!Drag.active) return;
  Drag.active = false;
  X11HoldPointer(HostView.window, false);
  if (HostView.window == nullptr || DisplayHidden) return;
  // The release's place on the screen, as the server saw it: the last moves
  // and the release may have come in one go, before the window could
  // follow them.
  int rx = 0, ry = 0;
  if (X11ReleasePlace(&rx, &ry)) {
    PlaceWindow(rx - Drag.offsetX, ry - Drag.offsetY);
    return;
  }
  // Without it: once the window has followed, it stays at the last place
  // seen with the button down (the pointer's later places may come after
  // the release); moves and release that came before it could follow leave
  // the release's place in the window, which has not moved since the press.
  if (Drag.moved) return;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(HostView.window, &wx, &wy);
  PlaceWindow(wx + x - Drag.offsetX, wy + y - Drag.offsetY);
}

void CancelWindowDrag() {
  if (!Drag.active) return;
  Drag.active = false;
  X11HoldPointer(HostView.window, false);
}
