// The icon that stands for a hidden display in the desktop's system tray.
// The X11 back end docks it through the XEmbed system-tray protocol; where
// no tray exists OpenTrayIcon fails and the display host minimises instead.
#pragma once

#include <cstdint>

struct zvDiskObject;

// The icon's picture: 0xAARRGGBB pixels, alpha 0 or 255.
struct zvTrayPicture {
  int32_t width, height;
  uint32_t* pixels;
};

// The picture of the icon's first image (standard icon colours, colour 0
// transparent), else the built-in picture. 0 or 1000.
int MakeTrayPicture(const zvDiskObject* icon, zvTrayPicture* out);
void FreeTrayPicture(zvTrayPicture* picture);

// Docks an icon named label (UTF-8) showing picture into the tray of the
// X display displayName (NULL: $DISPLAY). 0 when the dock request went to
// a tray, else non-zero and nothing stays open.
int OpenTrayIcon(const char* displayName, const char* label, const zvTrayPicture* picture);
// True while an icon is docked.
int TrayIconOpen();
// Handles the icon's messages; 1 once the user asked for the display
// (a double click on the icon, or the tray went away).
int PollTrayIcon();
// True when messages for the icon are waiting (for the event wait).
int TrayIconPending();
// The descriptor of the icon's X connection (the event wait watches it);
// -1 without an icon.
int TrayIconConnection();
// The window id of the icon (0 without one), for traces.
unsigned long TrayIconWindow();
void CloseTrayIcon();
