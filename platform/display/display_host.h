// The display host: one SDL window shows the display's inner area. The host
// keeps what the display shows in a bitmap of its own in the screen's format
// (the window view of gfx/bitmap.h) and presents it to the window. On X11 the
// window takes its shape through the SHAPE extension and grabs come from the
// X server (x11_host.h); elsewhere, and headless, the shape is only recorded
// and the screen grabbed is a virtual one composed by us (black, or the
// backdrop, with the display at the window's place).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "gfx/bitmap.h"
#include "platform/display/host_values.h"

struct VmThread;
struct zvDisplaySettings;

// The screen in use: the SDL display's current mode. Window positions are
// relative to the screen's top left corner, which lies at x, y among all
// the monitors.
struct zvHostScreen {
  int32_t width, height;
  int32_t refreshRate;  // Hz, 0 when unknown
  int32_t displayIndex;
  int32_t x, y;
};

struct zvWindowStyle {
  int32_t backfillKind;  // 0 none, 1 COLOR, 2 GRADIENT, 3 TEXTURE, 4 PICTURE
  int32_t sizeable, borderless, fixed;
  char title[256];
};

// A rectangle of a window shape, inclusive corners in window coordinates.
struct zvShapeRect {
  int32_t x1, y1, x2, y2;
};
struct zvShapeRegion {
  zvShapeRect* rects;
  int32_t count;
  int32_t left, top;  // where the inner area begins in window coordinates
};

extern zvHostScreen HostScreen;
extern SDL_Window* MainWindow;
extern int32_t DisplayHidden, OwnScreenOpen, OwnScreenAtStart, StartDepth;
extern int32_t NoHideKey, NoModeSwitchKey, WindowResizedByProgram;
extern zvShapeRegion* ShapeRegion;
extern zvWindowStyle WindowStyle;
// The backdrop's picture (screen size), NULL for a plain one. It shows while
// the display is on the kind of screen it started on, and is kept aside
// (parked) while it is on the other kind.
extern zvBitmap* ShownBackfill;

// What the display shows (inner size), NULL while the host is closed.
zvBitmap* DisplayPicture();
// Where the display's inner area lies inside the SDL window: window
// coordinates minus these are display coordinates.
int32_t DisplayViewX();
int32_t DisplayViewY();
// The SDL window that shows the display (also while hidden), NULL while
// the host is closed.
SDL_Window* DisplayHostWindow();
// True while the display is composed into a window over the screen (own
// screens, backdrops): that window's size is not the display's.
bool DisplayComposed();
// Whether the point (display coordinates) lies on what the display shows:
// inside its inner area and, for a shaped display, inside its shape.
bool PointOnDisplay(int32_t x, int32_t y);
// Reads the window's position and borders into WindowGeometry.
void ReadWindowGeometry();

// The drag strip of a borderless window that is not FIXED (where a title
// bar would be). A left press at x, y (window coordinates) in it starts a
// drag and is the strip's, not the display's: true. While the drag lasts,
// a pointer move puts the window under the pointer if the left button is
// still down; the release at x, y (window coordinates) ends the drag with
// the window where it was let go. Hiding cancels a drag.
bool StartWindowDrag(int32_t x, int32_t y);
bool WindowDragActive();
void FollowWindowDrag();
void EndWindowDrag(int32_t x, int32_t y);
void CancelWindowDrag();

// The size gadget of a borderless SIZEABLE window, its bottom-right corner,
// works as the drag strip does: a left press at x, y (window coordinates)
// in it starts sizing and is the gadget's: true. While it lasts, a pointer
// move resizes the window (its top left corner stays) as long as the left
// button is down; the release at x, y (window coordinates) ends it with
// the size it gives. The window's size events reach the pump as a user's
// resize of a framed window does. Hiding cancels it.
bool StartWindowSizing(int32_t x, int32_t y);
bool WindowSizingActive();
void FollowWindowSizing();
void EndWindowSizing(int32_t x, int32_t y);
void CancelWindowSizing();
// An event of the window system that SDL passes on (SDL_SYSWMEVENT): the
// pump hands each to the display host, in its turn among SDL's events.
struct SDL_SysWMmsg;
void NoteWindowSystemEvent(const SDL_SysWMmsg* msg);

// Opens the video side (SDL's video subsystem; without a reachable display
// server the dummy driver, so the player runs headless) and reads the screen.
// 0, or 1010 when there is no video at all.
int OpenHostScreen();

// PUBSCREEN: the public screens here are the monitors, named as SDL names
// them or by their index from 0; empty and "Workbench" are the default one.
// The screen named becomes the host screen. 0, 1067 for an unknown name.
int LockPubScreen(const char* name);

// Decides between a window on the screen (windowed 1) and a screen of the
// display's own (windowed 0) for a display of width x height. A window that
// does not fit on the screen asks whether to open a screen of its own (no:
// 1003, the start ends without a message). On its own screen the display gets
// a screen mode (ListScreenModes) in modeId: MODEID when it holds the
// display; without MODEID, with BESTFIT or both SCRWIDTH and SCRHEIGHT
// given, the smallest SDL display mode that holds it (or that screen size
// when it holds it). Otherwise, or when there is no such mode, the
// screen-mode requester asks, again after a mode too small (with a message);
// its mode and depth become modeId and DEPTH; a cancel is 1003. DEPTH unset
// becomes the screen's. 0, 1000, 1003, 1010 or 1152.
int ChooseScreen(zvDisplaySettings* state, int32_t width, int32_t height);

// The frame totals (horizontal, vertical) that a window with borders of the
// inner size width x height gets on the public screen: those of the
// display's window once it has a frame, else what the window manager says
// it would draw; 0 where nothing draws a frame.
void MeasureWindowFrame(int32_t width, int32_t height, int32_t sizeable, int32_t* horizontal, int32_t* vertical);

// Opens the window of the inner size width x height at displayX/displayY of
// the state (position constants allowed), with the state's style, filled
// with colour 0xRRGGBB. 0, 1000 or 1010.
int OpenDisplayHost(zvDisplaySettings* state, int32_t width, int32_t height, uint32_t colour,
                    const zvPlane* shape);
// Says at the start when the file ZV_DUMP_DISPLAY names cannot be written
// (it is then not tried at the end).
void CheckDisplayDump();
// Writes ZV_DUMP_DISPLAY when asked, closes the window and frees the
// picture and the backdrop.
void CloseDisplayWindows();
// The display library's last step; after CloseDisplayWindows nothing is left.
void CloseDisplayHost();

// The backdrop that fills the screen around the display (BACKFILL), made
// before the display opens: by the state's kind, COLOR its start colour,
// GRADIENT a gradient from the start to the end colour, TEXTURE the picture
// (or brush BRUSH) tiled, PICTURE the picture at PICXPOS/PICYPOS (position
// constants allowed) with its mask over black, the start colour or the
// gradient. 0, or 1000.
int OpenBackdropWindow(zvDisplaySettings* state, const zvBitmap* picture, const zvPlane* mask, int32_t width,
                       int32_t height);

// Presents the picture to the window. force 0: only when something was drawn
// into it since the last presentation.
void PresentDisplay(int force);

// The player's own change of the inner size: the new picture is allocated
// before the window changes (1000 and nothing changed when it cannot be);
// the old content is kept at the top left, new area in the display colour.
// recentre (the player's own change): the window is centred on the screen
// and changes its place and size in one step at the next PresentDisplay,
// which shows the picture the caller has drawn meanwhile; without it (the
// user has resized the window) the window is left as it is. Nothing is
// presented here.
int ResizeMainWindow(VmThread* thread, int32_t width, int32_t height, int32_t recentre);
// The window moved by the user or the player: x, y may be position constants.
void MoveMainWindow(int32_t x, int32_t y);
void SetWindowTitle(const char* title);
// Hides (1) or shows (0) the display; nothing when it is already so.
void SetDisplayHidden(VmThread* thread, int32_t hide);
// Switches between a window and full screen on a screen mode of its own.
// 0; 1010 when the new window cannot be opened: the display then stays as it
// was, and only when its old window cannot be opened again either the
// player ends (HostFatalError).
int SwitchDisplayMode(VmThread* thread, int32_t width, int32_t height, int32_t fullScreen, int32_t redraw);
// Whether a window of the inner size, with the borders it would get on the
// public screen, fits the desktop.
bool CheckWindowFits(int32_t width, int32_t height);

// The depth of the public screen (the desktop's display mode).
int32_t DesktopDepth();
// The depth of the screen the display is on: its own screen's mode while
// that is open, else the public screen's.
int32_t CurrentScreenDepth();
// The mode to set for entry index of a display's mode list: its size and
// refresh rate, with the pixel format of a listed mode of that size, rate
// and depth when there is one, else its own. False for an index not listed.
bool ModeOfDepth(const SDL_DisplayMode* list, int32_t count, int32_t index, int32_t depth, SDL_DisplayMode* out);
// Sets entry mode of SDL's list (ModeOfDepth with depth) as the full-screen
// window's display mode; the depth set, 0 when none could be.
int32_t ApplyScreenMode(SDL_Window* window, int32_t mode, int32_t depth);
// The depth of a display mode as screens count it (32 for 24 bits in 4 bytes).
int32_t DisplayModeDepth(const SDL_DisplayMode& mode);
// Whether the display can be shown on a screen of that SDL pixel format: a
// packed format of 15 bits or more that SDL knows (it converts the display's
// pixels to any of them).
bool ScreenFormatKnown(uint32_t format);
// The PixelFormat of an SDL pixel format, -1 for one the player has none
// for; SdlFormatOfPixelFormat is the way back (SDL_PIXELFORMAT_UNKNOWN).
int32_t PixelFormatOfSdl(uint32_t format);
uint32_t SdlFormatOfPixelFormat(int32_t format);
// The format of the window's textures: the screen pixel format's, its alpha
// byte unused (the textures are copied, never blended).
uint32_t ScreenTextureFormat();
// Makes the format of the screen the display will be on (entry mode of
// SDL's list in a format of that depth, or the desktop for -1) the screen
// pixel format of every screen bitmap. Headless, and for a format the
// player cannot keep its pictures in, 32-bit BGRA.
void TakeScreenFormat(int32_t mode, int32_t depth);
// 0 when the screen the display will be on (entry mode of SDL's list, or
// the desktop for -1) has such a format, else 1170. A format SDL cannot
// report is taken as known.
int CheckScreenFormat(int32_t mode);
// The smallest screen mode of at least width x height (and depth: exactly,
// or at least); -1 when there is none. Modes come from SDL_GetDisplayMode.
int32_t FindScreenMode(int32_t width, int32_t height, int32_t depth, int32_t exactDepth);
// The screen modes a user may choose from, deeper than 8 bits: each one's
// number is its index in SDL's list of the display's modes (which SDL sorts
// largest first), the number MODEID gives. Returns how many were written.
struct zvScreenModeItem;
int32_t ListScreenModes(zvScreenModeItem* modes, int32_t capacity);
// The number of the display's current mode, -1 when it is not listed.
int32_t CurrentScreenMode();
// Size of the SDL display mode of that index, false when there is none.
bool ScreenModeSize(int32_t mode, int32_t* width, int32_t* height);
// The title text of the own screen's bar, drawn by the text side (the
// default font) into the bar at x, y (the top of the line) in the colour
// 0xRRGGBB; without it the bar shows no text.
extern void (*ScreenTitleTextHook)(zvBitmap* bar, int32_t x, int32_t y, const char* title, uint32_t colour);
// The rows of an own screen's title bar: BarHeight (the default font's 8
// and a row above and below) and its bottom line.
enum { ZV_SCREEN_BAR_HEIGHT = 10, ZV_SCREEN_TITLE_ROWS = ZV_SCREEN_BAR_HEIGHT + 1 };
// The area the backdrop fills: the screen the display is (or will be) on,
// less the title bar of a screen of its own unless hideTitleBar.
void GetScreenArea(const zvDisplaySettings* state, int32_t* width, int32_t* height);
// How the host finds the settings of the player running on a thread (the
// tray icon shows the applet's name and icon): set by the player when it
// opens the platform; without it the tray knows no applet.
void SetDisplaySettingsLookup(const zvDisplaySettings* (*lookup)(VmThread* thread));
bool CheckDisplayFits(VmThread* thread, int32_t width, int32_t height);

// Window shapes: the runs of set mask bits per row, merged downwards, at
// (left, top). SetWindowShape adds the strips of the window's frame, so
// that a window with borders keeps it whole, and gives the region to the
// window (ShowWindowShape; ClearWindowShape makes it rectangular again).
zvShapeRegion* BuildShapeRegion(const zvPlane* mask, int32_t width, int32_t height, int32_t left, int32_t top);
void DisposeShapeRegion(zvShapeRegion* region);
int SetWindowShape(const zvPlane* mask, int32_t width, int32_t height);
void ClearWindowShape();
// Gives ShapeRegion to a newly opened window.
void ShowWindowShape();

// Grabs of the screen, clipped to it; NULL when nothing is left or memory
// is short. GrabScreen: the whole screen; GrabWindowArea: the window's
// outer rectangle, with whatever covers it; GrabDesktop: the screen without
// the player's window (closed for the grab, a second given to the screen to
// redraw, then opened again).
zvBitmap* GrabScreen(int32_t* width, int32_t* height);
zvBitmap* GrabWindowArea(int32_t* width, int32_t* height);
int GrabDesktop(VmThread* thread, zvBitmap** bitmap, int32_t* width, int32_t* height);

// The display library's redraw of the whole display (after a refresh or
// showing the display again); without one the picture is presented as kept.
extern void (*RedrawDisplayHook)(VmThread* thread);
// The display library's resize after the user resized the window; without
// one the host resizes its picture itself.
extern int (*ResizeDisplayHook)(VmThread* thread, int32_t width, int32_t height, int32_t recentre, int32_t smooth);
void RedrawDisplay(VmThread* thread);

// An error that ended the player from inside the pump (a window that could
// not be opened again), reported when the script has stopped; 0 when none.
extern int32_t HostFatalError;
