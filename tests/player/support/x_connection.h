// A connection of the test's own to its X server, for reading windows back;
// closed with the object. X errors (a window gone between two looks) are
// ignored: the looks then come back empty.
#pragma once

#include <X11/Xlib.h>

struct XConnection {
  explicit XConnection(const char* name) {
    display = XOpenDisplay(name);
    if (display != nullptr) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XConnection() {
    if (display != nullptr) XCloseDisplay(display);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  Display* display = nullptr;
};
