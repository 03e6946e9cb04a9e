// The frame a window manager draws around a window, asked before the window
// exists: an unmapped window of the same kind asks the manager to estimate
// its frame (_NET_REQUEST_FRAME_EXTENTS), and the answer arrives as the
// window's _NET_FRAME_EXTENTS.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>

#include "platform/display/x11_host.h"
#include "platform/display/x11_link.h"

// How long a manager that says it answers is given (it answers at once).
enum { ZV_FRAME_WAIT_STEPS = 200, ZV_FRAME_WAIT_STEP_US = 10000 };

// The window property's CARDINAL values, up to count; how many were read.
static int ReadCardinals(Display* d, Window w, Atom property, long* out, int count) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, count, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
          Success ||
      data == nullptr)
    return 0;
  int n = 0;
  if (type == XA_CARDINAL && format == 32)
    for (; n < count && n < int(items); n++) out[n] = reinterpret_cast<long*>(data)[n];
  XFree(data);
  return n;
}

static Window ReadWindowProperty(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = None;
  if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && items == 1) found = Window(reinterpret_cast<long*>(data)[0]);
    XFree(data);
  }
  return found;
}

// A running manager of the newer conventions: its check window names itself.
static bool SupportingManager(Display* d) {
  Window root = DefaultRootWindow(d);
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  BeginX11Trap(d);
  Window manager = ReadWindowProperty(d, root, check);
  Window self = manager != None ? ReadWindowProperty(d, manager, check) : None;
  bool gone = EndX11Trap(d);
  return !gone && manager != None && self == manager;
}

// A running manager that answers frame requests: the root lists the
// request among what it supports.
static bool ManagerAnswersFrames(Display* d) {
  if (!SupportingManager(d)) return false;
  Window root = DefaultRootWindow(d);
  Atom supported = XInternAtom(d, "_NET_SUPPORTED", False), wanted = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &items, &after, &data) !=
          Success ||
      data == nullptr)
    return false;
  bool found = false;
  if (type == XA_ATOM && format == 32)
    for (unsigned long i = 0; i < items && !found; i++) found = Atom(reinterpret_cast<long*>(data)[i]) == wanted;
  XFree(data);
  return found;
}

bool X11FrameExtents(int32_t width, int32_t height, int32_t sizeable, int32_t* left, int32_t* top, int32_t* right,
                     int32_t* bottom) {
  zvX11Link link;
  if (!OpenX11Link(nullptr, &link)) return false;
  Display* d = link.display;
  bool answered = false;
  if (ManagerAnswersFrames(d)) {
    Window root = DefaultRootWindow(d);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width > 32767) width = 32767;
    if (height > 32767) height = 32767;
    Window w = XCreateSimpleWindow(d, root, 0, 0, unsigned(width), unsigned(height), 0, 0, 0);
    // A window the user cannot resize may get a lighter frame: say so.
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr && !sizeable) {
      hints->flags = PMinSize | PMaxSize;
      hints->min_width = hints->max_width = width;
      hints->min_height = hints->max_height = height;
      XSetWMNormalHints(d, w, hints);
    }
    if (hints != nullptr) XFree(hints);
    Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = w;
    request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d);
    long values[4] = {0, 0, 0, 0};
    for (int i = 0; i < ZV_FRAME_WAIT_STEPS && !answered; i++) {
      answered = ReadCardinals(d, w, extents, values, 4) == 4;
      if (!answered) usleep(ZV_FRAME_WAIT_STEP_US);
    }
    XDestroyWindow(d, w);
    XSync(d, False);
    // Values beyond any screen are no frame.
    for (long v : values)
      if (v < 0 || v > 4096) answered = false;
    if (answered) {
      *left = int32_t(values[0]);
      *right = int32_t(values[1]);
      *top = int32_t(values[2]);
      *bottom = int32_t(values[3]);
    }
  }
  CloseX11Link(&link);
  return answered;
}

bool X11ManagerRunning(SDL_Window* window) {
  zvX11Link link;
  if (!OpenX11Link(window, &link)) return false;
  Display* d = link.display;
  // Every manager of the older conventions owns the screen's WM_Sn selection.
  char name[32];
  std::snprintf(name, sizeof name, "WM_S%d", DefaultScreen(d));
  bool running = XGetSelectionOwner(d, XInternAtom(d, name, False)) != None || SupportingManager(d);
  CloseX11Link(&link);
  return running;
}
