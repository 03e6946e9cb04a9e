// The display: its start-up after the preload list, its resize, its end, and
// the display library's commands. What the display shows is kept in
// DisplayBackStore; the window (the display host) is refreshed from it.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

struct VmThread;
struct zvPlayerState;

// The desktop grabbed for a display that shows the desktop; null otherwise.
extern zvBitmap* DesktopGrab;

// Opens the display: the display mode, background picture 1 (from the
// applet's size and colour, or the desktop), the deferred pictures, the
// backfill, the window, the back store and the drawing target.
int32_t OpenDisplay(VmThread* L, zvPlayerState* state);
// Makes the display and the displayed background picture width x height.
int32_t ResizeDisplay(VmThread* L, int32_t width, int32_t height, int32_t recentre, int32_t smooth);
// 1085 ("Unable to change display size to %s !") with the size as its text.
int32_t DisplaySizeRefused(int32_t width, int32_t height);
// Closes the window and frees the back store and the desktop grab.
void CloseDisplay();

// Draws the own screen's title into its bar at x, y (the top of the line)
// in the default font and the colour 0xRRGGBB; the display host's
// ScreenTitleTextHook while the display is open.
void DrawScreenTitleText(zvBitmap* bar, int32_t x, int32_t y, const char* title, uint32_t colour);

int OpenDisplayLibrary(VmThread* L);
