// The display host's X11 side: window shapes through the SHAPE extension and
// grabs of what the X server shows. Every call answers false (or NULL) when
// the video driver is not X11, or the server cannot do it; the caller then
// keeps its own behaviour (the shape only recorded, the screen composed).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "gfx/bitmap.h"

struct zvShapeRect;

// True while SDL's video driver is X11.
bool X11Video();
// Hands the connection behind the window to the handling of a lost X server
// (display_lost.h); nothing on other drivers.
void WatchWindowConnection(SDL_Window* window);
// The descriptor of the X connection behind the window (readable when the
// server has sent something); -1 on other drivers or without a window.
int X11ConnectionFd(SDL_Window* window);
// Sends what the connection behind the window holds back (the picture just
// presented), so that it reaches the server before the player sleeps.
void FlushWindowConnection(SDL_Window* window);

// The colour 0xRRGGBB the server paints the window in where the player has
// not drawn yet: when it maps the window and where it exposes part of it.
// False when not on X11 or on a visual without colour masks.
bool X11SetWindowBackground(SDL_Window* window, uint32_t colour);

// What the server paints the window in until the player presents into it,
// for a new window that replaces another: the colour 0xRRGGBB over the whole
// window, the backdrop picture back (when not NULL) at backArea and the
// picture with its top left corner at x, y, all in window coordinates, so
// that the window shows what the player will show from its first map on.
// False when not on X11, for a visual other than 8 bits a channel, or when
// the server refused; the caller then gives it a plain colour.
bool X11SetWindowPicture(SDL_Window* window, uint32_t colour, const zvBitmap* back, SDL_Rect backArea,
                         const zvBitmap* picture, int32_t x, int32_t y);
// A window made to cover the screen (not mapped yet) says so in its state,
// so that a window manager maps it as such, never framed. Nothing when not
// on X11 or once mapped.
void X11AskFullScreenAtMap(SDL_Window* window);
// Takes the window off the screen at once, as it is: a full-screen window
// leaves without going back to a window first (SDL would ask the window
// manager for that, which then shows it framed a moment). Nothing when not
// on X11 or not mapped.
void X11WithdrawWindow(SDL_Window* window);

// Makes exactly the rectangles of the window visible: inclusive corners in
// coordinates whose point (originX, originY) is the window's own top left
// corner, clipped to the window's width x height (what lies outside, like a
// frame the window manager draws, is left to it). count 0 hides the window.
bool X11SetWindowShape(SDL_Window* window, const zvShapeRect* rects, int32_t count, int32_t originX,
                       int32_t originY, int32_t width, int32_t height);
// The window is rectangular again.
bool X11ClearWindowShape(SDL_Window* window);

// The area of the X screen at x, y (root coordinates) of width x height,
// clipped to the screen, as a new screen bitmap in *grab; its size in *outW,
// *outH. The window's requests are finished first so that its last frame
// shows. 0; ZV_ERR_OUT_OF_MEMORY when the bitmap and the buffers of the
// grab do not fit the memory budget or the bitmap limits together (nothing
// was asked of the server); ZV_X11_GRAB_UNAVAILABLE when not on X11, when
// nothing is left after clipping, or when the server refused.
enum : int32_t { ZV_X11_GRAB_UNAVAILABLE = -1 };
int32_t X11GrabArea(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height, zvBitmap** grab,
                    int32_t* outW, int32_t* outH);

// Asks the window manager not to move the window (a FIXED window with
// borders): its frame offers no move. False when not on X11 or on failure.
bool X11KeepWindowInPlace(SDL_Window* window, int32_t sizeable);

// The player's own resize: the window's outer top left corner to x, y
// (root coordinates, as a window manager places a frame) and its size to
// width x height in one request, the picture (of that size) painted by the
// server as the size changes. Waits until the size is there (a manager is
// given half a second); a window the user may not resize gets limits of
// the new size (allowing the old one too until the new is there). False
// when not on X11, for a visual other than 8 bits a channel, or when the
// server refused; the caller then resizes as it can.
bool X11MoveResizeWindow(SDL_Window* window, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t sizeable, const zvBitmap* picture, uint32_t colour);
// While the user changes the size, the window keeps its content at the top
// left and the server fills new strips with colour (0xRRGGBB) until the
// player's next frame. False when not on X11 or for another visual.
bool X11KeepContentOnResize(SDL_Window* window, uint32_t colour);

// Where the pointer is on the window's screen (root coordinates) and
// whether the left button is down, as the server has it now (SDL's own
// answer may lag behind while a button is held); false when not on X11.
bool X11PointerPlace(SDL_Window* window, int* x, int* y, bool* leftDown);
// While the window follows the held left button (the drag strip, the size
// gadget), the player holds the pointer itself: the moves and the release
// come to the window wherever the pointer goes, and no crossing reaches
// SDL, which would let go of the hold the press gave (as it does whenever
// the pointer enters the window, also when it handles a crossing from
// before the press only after it). Letting go is left to the player.
void X11HoldPointer(SDL_Window* window, bool on);
// Whether a release of the left button in the window waits in the
// connection's queue, not read by SDL yet; false when not on X11.
bool X11ReleaseQueued(SDL_Window* window);
// Sends the window a release of the left button where the pointer is now,
// for one that went astray (ReleaseLost, host_view.h). False when not on
// X11.
bool X11SendRelease(SDL_Window* window);
// While a window that is not composed is open, SDL passes on its X events too
// (NoteWindowSystemEvent, display_host.h), each just before the event SDL
// makes of it: the left button's release brings its place on the screen
// (root coordinates), which SDL's own release event lacks (it carries the
// last place SDL saw in the window, which a drag may have moved since).
// X11ReleasePlace says where the release that SDL's release event now
// handled came from, once; false when that is unknown (not on X11).
// X11PressPlace says the same of the press, in the window (as often as
// asked, until the next press): SDL's own press
// event carries the last place SDL saw, which is stale once the window
// moved under a pointer that stayed.
void X11WatchRelease(bool on);
bool X11ReleasePlace(int* x, int* y);
bool X11PressPlace(int* x, int* y);
// X11TakeButtonPlace says where in the window the press or release of the
// left or right button that SDL's event now handled came from, once (an
// event the input script pushed has none): SDL's own carries the last
// place SDL saw.
bool X11TakeButtonPlace(int* x, int* y);

// Whether a window manager runs on the window's screen (one that minimises
// windows); false when not on X11.
bool X11ManagerRunning(SDL_Window* window);

// The frame the window manager would draw around a window of the inner size
// width x height (resizable or not), asked before the window exists. False
// when not on X11, without a manager that answers such requests, or when it
// gave no answer within two seconds.
bool X11FrameExtents(int32_t width, int32_t height, int32_t sizeable, int32_t* left, int32_t* top, int32_t* right,
                     int32_t* bottom);
