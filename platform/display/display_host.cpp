// The display host: the window, its picture and its presentation.
#include "platform/display/display_host.h"
#include "platform/display/frame_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "platform/display/display_lost.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/host_view.h"
#include "platform/display/present_pacing.h"
#include "platform/display/system_tray.h"
#include "platform/display/x11_host.h"
#include "platform/files/replace_file.h"
#include "platform/pictures/png_save.h"
#include "platform/system/exit_status.h"
#include "platform/system/host_drivers.h"
#include "platform/system/host_tick.h"
#include "platform/system/host_trace.h"
#include "platform/system/setting_files.h"
#include "platform/display/display_settings.h"

zvHostScreen HostScreen = {1024, 768, 0, 0, 0, 0};
SDL_Window* MainWindow = nullptr;
int32_t DisplayHidden = 0, OwnScreenOpen = 0, OwnScreenAtStart = 0, StartDepth = 32;
int32_t NoHideKey = 0, NoModeSwitchKey = 0, WindowResizedByProgram = 0;
zvShapeRegion* ShapeRegion = nullptr;
zvBitmap* ShownBackfill = nullptr;
zvWindowStyle WindowStyle;
int32_t HostFatalError = 0;
void (*RedrawDisplayHook)(VmThread* thread) = nullptr;
int (*ResizeDisplayHook)(VmThread*, int32_t, int32_t, int32_t, int32_t) = nullptr;

zvHostView HostView;

zvBitmap* DisplayPicture() { return HostView.picture; }
int32_t DisplayViewX() { return HostView.viewX; }
int32_t DisplayViewY() { return HostView.viewY; }
SDL_Window* DisplayHostWindow() { return HostView.window; }
bool DisplayComposed() { return HostView.composed != 0; }

bool PointOnDisplay(int32_t x, int32_t y) {
  const zvBitmap* p = HostView.picture;
  if (p == nullptr || x < 0 || y < 0 || x >= p->Width || y >= p->Height) return false;
  bool on = false;
  ForEachShapePart(p->Width, p->Height, [&](int32_t px, int32_t py, int32_t w, int32_t h) {
    if (x >= px && x < px + w && y >= py && y < py + h) on = true;
  });
  return on;
}

// The screen the window is on; without a window the one chosen last.
void ReadScreen() {
  SDL_DisplayMode mode;
  int index = HostScreen.displayIndex;
  if (MainWindow != nullptr) {
    int i = SDL_GetWindowDisplayIndex(MainWindow);
    if (i >= 0) index = i;
  }
  if (index < 0 || index >= SDL_GetNumVideoDisplays()) index = 0;
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDesktopDisplayMode(index, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    SDL_GetDisplayBounds(index, &bounds);
    HostScreen = zvHostScreen{mode.w, mode.h, mode.refresh_rate, index, bounds.x, bounds.y};
  }
}

int OpenHostScreen() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The click that activates the window is the script's click too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (const char* driver = ChooseVideoDriver()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      // The display server named could not be reached: the player runs headless.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return ZV_ERR_OPEN_WINDOW;
    }
    TraceHost("video %s\n", SDL_GetCurrentVideoDriver());
    if (X11Video()) InstallX11LossHandler();
  }
  ReadScreen();
  return 0;
}

void SetWindowTitle(const char* title) {
  // Kept for every window made later; a hidden display's window takes it
  // now, so that it shows again with it.
  std::snprintf(WindowStyle.title, sizeof WindowStyle.title, "%s", title != nullptr ? title : "");
  if (HostView.window == nullptr) return;
  char utf8[768];
  Latin1ToUtf8(WindowStyle.title, utf8, sizeof utf8);
  SDL_SetWindowTitle(HostView.window, utf8);
}

static void FillPicture(zvBitmap* picture, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  if (w > 0 && h > 0) FillRectRGB(picture, x, y, w, h, colour);
}

static void CloseHostView();

// The X library and the GL driver may wait for ever here (a server that
// stopped answering, a driver that cannot start its threads): a break's
// grace ends such a wait (break_grace.h).
int OpenDisplayHost(zvDisplaySettings* state, int32_t width, int32_t height, uint32_t colour, const zvPlane* shape) {
  CloseHostView();
  NoHideKey = state->noHide;
  NoModeSwitchKey = state->noModeSwitch;
  WindowStyle.backfillKind = state->backfillKind;
  WindowStyle.sizeable = state->sizeable;
  WindowStyle.borderless = state->borderless;
  WindowStyle.fixed = state->fixed;
  std::snprintf(WindowStyle.title, sizeof WindowStyle.title, "%s", state->title);
  int code = OpenHostScreen();
  if (code != 0) return code;
  zvBitmap* picture = AllocScreenBitmap(width, height);
  if (picture == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  FillPicture(picture, 0, 0, width, height, colour);
  HostView = zvHostView{};
  HostView.picture = picture;
  HostView.colour = colour & 0xFFFFFF;
  HostView.startStyle = WindowStyle;
  HostView.chosenMode = state->modeId <= 0x7FFFFFFFu ? int32_t(state->modeId) : -1;
  HostView.chosenDepth = state->depth > 0 ? state->depth : StartDepth;
  HostView.hidePointer = state->hidePointer;
  HostView.fakeFullScreen = state->displayMode == 6;
  HostView.screenTitleShown = state->hideTitleBar == 0;
  // The screen's title is the player's: a screen opened again shows the
  // title SetTitle set last.
  HostView.screenTitle = state->title;
  // Around a display in full screen: the backfill colour, black for the others.
  HostView.backdrop = state->backfillKind == 1 ? uint32_t(state->backfillStartColor) & 0xFFFFFF : 0;
  StartHostTick();  // stopped again by CloseHostView, whatever happens below
  // Positions place the outer box: the inner size with the frame the window
  // manager draws around a window with borders on the public screen.
  int32_t frameW = 0, frameH = 0;
  if (state->windowed != 0 && state->backfillKind == 0 && !state->borderless)
    MeasureWindowFrame(width, height, state->sizeable, &frameW, &frameH);
  int32_t x = ResolveX(state->displayX, width + frameW, HostScreen.width);
  int32_t y = ResolveY(state->displayY, height + frameH, HostScreen.height);
  state->displayX = x;
  state->displayY = y;
  OwnScreenOpen = OwnScreenAtStart = state->windowed == 0 ? 1 : 0;
  if (OpenHostWindow(x, y, width, height) != 0) {
    CloseHostView();
    return ZV_ERR_OPEN_WINDOW;
  }
  // The shape lies at the inner area, which the window's borders place.
  if (shape != nullptr && SetWindowShape(shape, width, height) != 0) {
    CloseHostView();
    return ZV_ERR_OUT_OF_MEMORY;
  }
  SetWindowBitmap(picture, 0, 0);
  TraceHost("open %d %d %d %d\n", int(width), int(height), int(x), int(y));
  PresentDisplay(1);
  SettleHostWindow();
  return 0;
}

// A display dump that cannot be written is said at the start, and not
// tried again at the end.
static bool DumpRefused = false;

void CheckDisplayDump() {
  const char* name = SettingFileName("ZV_DUMP_DISPLAY");
  int error = name != nullptr ? CheckReplacementTarget(name) : 0;
  DumpRefused = error != 0;
  if (DumpRefused) ReportSettingFile("ZV_DUMP_DISPLAY", "write the display dump", name, error, nullptr);
}

static void DumpDisplay() {
  const char* name = SettingFileName("ZV_DUMP_DISPLAY");
  if (name == nullptr || DumpRefused || HostView.picture == nullptr) return;
  const zvBitmap* p = HostView.picture;
  uint8_t* pixels = ReadBitmapARGB(p, p->Width, p->Height);
  errno = pixels == nullptr ? ENOMEM : 0;
  if (pixels == nullptr || SavePNGAlpha(name, pixels, p->Width, p->Height, 0) != 0) {
    ReportSettingFile("ZV_DUMP_DISPLAY", "write the display dump", name, errno, errno == 0 ? "not written" : nullptr);
    NoteErrorReport();
  }
  FreeARGB(pixels);
}

// The window and the picture; the backdrop stays.
static void CloseHostView() {
  CloseTrayIcon();
  if (HostView.picture != nullptr) StopHostTick();
  CloseHostWindow();
  if (HostView.picture != nullptr) {
    SetWindowBitmap(nullptr, 0, 0);
    DisposeBitmap(HostView.picture);
  }
  HostView = zvHostView{};
  DisposeShapeRegion(ShapeRegion);
  ShapeRegion = nullptr;
  DisplayHidden = 0;
  OwnScreenOpen = OwnScreenAtStart = 0;
  WindowResizedByProgram = 0;
}

void CloseDisplayWindows() {
  PresentBeforeClose();
  DumpDisplay();
  CloseFrameLog();
  CloseHostView();
  DisposeBitmap(ShownBackfill);
  ShownBackfill = nullptr;
}

// The own screen closes with its window.
void CloseDisplayHost() { CloseDisplayWindows(); }

void PresentDisplay(int force) {
  zvHostView& v = HostView;
  uint64_t draws = WindowDrawCount();
  if (v.resizePending && MainWindow != nullptr && !DisplayHidden && !DisplayServerLost()) {
    ApplyWindowResize(&v);
    force = 1;
  }
  // Nothing is asked of an X server that went away.
  if (MainWindow == nullptr || v.picture == nullptr || v.texture == nullptr || DisplayHidden ||
      DisplayServerLost()) {
    NotePresented(draws, false);  // nothing shows it: nothing is held back
    return;
  }
  if (!force && draws == v.presentedDraws) return;
  v.presentedDraws = draws;
  PresentPicture(&v);
  FlushWindowConnection(v.window);
  NotePresented(draws, true);
}

void RedrawDisplay(VmThread* thread) {
  if (RedrawDisplayHook != nullptr) RedrawDisplayHook(thread);
  PresentDisplay(1);
}

int ResizeMainWindow(VmThread* thread, int32_t width, int32_t height, int32_t recentre) {
  (void)thread;
  zvHostView& v = HostView;
  if (v.picture == nullptr) return 0;
  if (width == v.picture->Width && height == v.picture->Height) return 0;
  // Allocated first: when memory is short nothing has changed.
  zvBitmap* picture = AllocScreenBitmap(width, height);
  if (picture == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  zvBitmap* old = v.picture;
  int32_t keepW = old->Width < width ? old->Width : width;
  int32_t keepH = old->Height < height ? old->Height : height;
  BlitBitmap(old, 0, 0, picture, 0, 0, keepW, keepH);
  FillPicture(picture, keepW, 0, width - keepW, height, v.colour);
  FillPicture(picture, 0, keepH, keepW, height - keepH, v.colour);
  v.picture = picture;
  SetWindowBitmap(picture, 0, 0);
  DisposeBitmap(old);
  if (recentre) {
    WindowGeometry.x = (HostScreen.width - (width + WindowGeometry.horizontal)) / 2;
    WindowGeometry.y = (HostScreen.height - (height + WindowGeometry.vertical)) / 2;
  }
  WindowGeometry.width = width + WindowGeometry.horizontal;
  WindowGeometry.height = height + WindowGeometry.vertical;
  if (MainWindow != nullptr) {
    WindowResizedByProgram = 1;
    ResizeHostWindow(&v, recentre);
  }
  TraceHost("resize %d %d\n", int(width), int(height));
  // The caller draws the picture of the new size and presents it: the
  // window shows nothing of the old one at the new size.
  return 0;
}

void MoveMainWindow(int32_t x, int32_t y) {
  zvWindowGeometry& g = WindowGeometry;
  g.x = ResolveX(x, g.width, HostScreen.width);
  g.y = ResolveY(y, g.height, HostScreen.height);
  PlaceHostWindow(&HostView);
  TraceHost("move %d %d\n", int(g.x), int(g.y));
}
