// Screen modes, the switch between a window and full screen, hiding and
// showing the display.
#include "platform/display/display_host.h"

#include "base/error_codes.h"
#include "platform/display/display_settings.h"
#include "platform/display/host_view.h"
#include "platform/display/pointer.h"
#include "platform/display/system_tray.h"
#include "platform/display/x11_host.h"
#include "platform/files/icon_file.h"
#include "platform/requesters/requester_backend.h"
#include "platform/system/host_trace.h"
#include "vm/state.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <vector>

int32_t DisplayModeDepth(const SDL_DisplayMode& m) {
  int bits = SDL_BITSPERPIXEL(m.format);
  return bits == 24 && SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : bits;
}

static int32_t ModeDepth(const SDL_DisplayMode& m) { return DisplayModeDepth(m); }

bool ScreenFormatKnown(uint32_t format) {
  if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_FOURCC(format) || SDL_ISPIXELFORMAT_INDEXED(format))
    return false;
  return SDL_ISPIXELFORMAT_PACKED(format) || SDL_ISPIXELFORMAT_ARRAY(format) ? SDL_BITSPERPIXEL(format) >= 15 : false;
}

int CheckScreenFormat(int32_t mode) {
  SDL_DisplayMode m;
  int got = mode < 0 ? SDL_GetDesktopDisplayMode(HostScreen.displayIndex, &m)
                     : SDL_GetDisplayMode(HostScreen.displayIndex, mode, &m);
  if (got != 0) return 0;
  return ScreenFormatKnown(m.format) ? 0 : ZV_ERR_UNKNOWN_PIXEL_FORMAT;
}

bool ModeOfDepth(const SDL_DisplayMode* list, int32_t count, int32_t index, int32_t depth, SDL_DisplayMode* out) {
  if (index < 0 || index >= count) return false;
  *out = list[index];
  for (int32_t i = 0; i < count && ModeDepth(*out) != depth; i++) {
    const SDL_DisplayMode& m = list[i];
    if (m.w == out->w && m.h == out->h && m.refresh_rate == out->refresh_rate && ModeDepth(m) == depth)
      out->format = m.format;
  }
  return true;
}

int32_t ApplyScreenMode(SDL_Window* window, int32_t mode, int32_t depth) {
  int display = HostScreen.displayIndex;
  int count = SDL_GetNumDisplayModes(display);
  if (count <= 0) return 0;
  std::vector<SDL_DisplayMode> list(size_t(count), SDL_DisplayMode{});
  for (int i = 0; i < count; i++)
    if (SDL_GetDisplayMode(display, i, &list[size_t(i)]) != 0) list[size_t(i)] = SDL_DisplayMode{};
  SDL_DisplayMode wanted;
  if (!ModeOfDepth(list.data(), count, mode, depth, &wanted) || wanted.w <= 0) return 0;
  if (SDL_SetWindowDisplayMode(window, &wanted) != 0) return 0;
  TraceHost("screen-mode %d %d %d %d\n", wanted.w, wanted.h, wanted.refresh_rate, int(ModeDepth(wanted)));
  return ModeDepth(wanted);
}

int32_t CurrentScreenDepth() {
  if (OwnScreenOpen && HostView.window != nullptr && HostView.screenDepth > 0) return HostView.screenDepth;
  return DesktopDepth();
}

int32_t DesktopDepth() {
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(HostScreen.displayIndex, &m) != 0) return 32;
  return ModeDepth(m);
}

int32_t FindScreenMode(int32_t width, int32_t height, int32_t depth, int32_t exactDepth) {
  int display = HostScreen.displayIndex;
  int count = SDL_GetNumDisplayModes(display);
  int32_t found = -1, boundW = 20000, boundH = 20000;
  for (int i = 0; i < count; i++) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    int32_t d = ModeDepth(m);
    if (m.w < width || m.h < height) continue;
    if (exactDepth ? d != depth : d < depth) continue;
    if (m.w <= boundW && m.h <= boundH) {
      found = i;
      boundW = m.w;
      boundH = m.h;
    }
  }
  return found;
}

int32_t ListScreenModes(zvScreenModeItem* modes, int32_t capacity) {
  int display = HostScreen.displayIndex;
  int count = SDL_GetNumDisplayModes(display);
  int32_t listed = 0;
  for (int i = 0; i < count && listed < capacity; i++) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    int32_t d = ModeDepth(m);
    if (d < 15 || d > 32) continue;
    modes[listed++] = zvScreenModeItem{i, m.w, m.h, d};
  }
  return listed;
}

int32_t CurrentScreenMode() {
  int display = HostScreen.displayIndex;
  SDL_DisplayMode current;
  if (SDL_GetCurrentDisplayMode(display, &current) != 0) return -1;
  int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; i++) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w == current.w && m.h == current.h &&
        m.format == current.format)
      return i;
  }
  return -1;
}

bool ScreenModeSize(int32_t mode, int32_t* width, int32_t* height) {
  SDL_DisplayMode m;
  if (mode < 0 || SDL_GetDisplayMode(HostScreen.displayIndex, mode, &m) != 0) return false;
  *width = m.w;
  *height = m.h;
  return true;
}

void GetScreenArea(const zvDisplaySettings* state, int32_t* width, int32_t* height) {
  int32_t w = HostScreen.width, h = HostScreen.height;
  // The public screen (the desktop) has no title bar of ours. A screen of
  // the display's own has its mode's size; until its window opens, the
  // screen in use is still the desktop.
  if (state->windowed == 0) {
    int32_t mw = 0, mh = 0;
    if (HostView.window == nullptr && state->modeId <= 0x7FFFFFFFu && ScreenModeSize(int32_t(state->modeId), &mw, &mh)) {
      w = mw;
      h = mh;
    }
    if (!state->hideTitleBar && h > ZV_SCREEN_TITLE_ROWS) h -= ZV_SCREEN_TITLE_ROWS;
  }
  *width = w;
  *height = h;
}

bool CheckDisplayFits(VmThread* thread, int32_t width, int32_t height) {
  (void)thread;
  int64_t w = width, h = height;
  if (!WindowStyle.borderless) {
    w += WindowGeometry.horizontal;
    h += WindowGeometry.vertical;
  }
  return w <= HostScreen.width && h <= HostScreen.height;
}

bool CheckWindowFits(int32_t width, int32_t height) {
  // The style the window gets on the public screen: its starting one, or
  // one with borders when the display started on its own screen.
  bool borders = OwnScreenAtStart || !HostView.startStyle.borderless;
  // Borders are known once a window has them; a borderless one adds none.
  int64_t w = width, h = height;
  if (borders && !WindowStyle.borderless) {
    w += WindowGeometry.horizontal;
    h += WindowGeometry.vertical;
  }
  int32_t sw = HostScreen.width, sh = HostScreen.height;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(HostScreen.displayIndex, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    sw = desktop.w;
    sh = desktop.h;
  }
  return w <= sw && h <= sh;
}

// The window as it was before a switch whose window could not be opened.
static int ReopenPreviousWindow(int32_t ownScreen, const zvWindowStyle& style, int32_t x, int32_t y) {
  OwnScreenOpen = ownScreen;
  WindowStyle = style;
  int code = OpenHostWindow(x, y, HostView.picture->Width, HostView.picture->Height);
  if (code == 0) {
    PresentDisplay(1);
    SettleHostWindow();
  }
  return code;
}

int SwitchDisplayMode(VmThread* thread, int32_t width, int32_t height, int32_t fullScreen, int32_t redraw) {
  fullScreen = fullScreen != 0;
  if (HostView.picture == nullptr) return 0;
  if (redraw && OwnScreenOpen == fullScreen) return 0;
  // To a screen of its own from a window: a mode of the starting depth
  // exactly must hold the display. A display that started on its own
  // screen goes back to the mode it started in.
  if (fullScreen && !OwnScreenAtStart && FindScreenMode(width, height, StartDepth, 1) < 0) return 0;
  // Back to a window only from a screen as deep as the one the display
  // started on.
  if (!fullScreen && CurrentScreenDepth() != StartDepth) return 0;
  const int32_t wasOwnScreen = OwnScreenOpen, wasX = WindowGeometry.x, wasY = WindowGeometry.y;
  const zvWindowStyle wasStyle = WindowStyle;
  if (!OwnScreenOpen) {
    HostView.savedX = WindowGeometry.x;
    HostView.savedY = WindowGeometry.y;
  }
  OwnScreenOpen = fullScreen;
  int32_t x = HostView.savedX, y = HostView.savedY;
  if (fullScreen == OwnScreenAtStart) {
    // The style of the start, with the title the script set since.
    WindowStyle = HostView.startStyle;
    std::memcpy(WindowStyle.title, wasStyle.title, sizeof WindowStyle.title);
  } else if (fullScreen) {
    WindowStyle.borderless = 1;
    WindowStyle.fixed = 1;
    WindowStyle.sizeable = 0;
    WindowStyle.backfillKind = 1;
  } else {
    WindowStyle.borderless = 0;
    WindowStyle.fixed = 0;
    WindowStyle.sizeable = 0;
    WindowStyle.backfillKind = 0;
    x = (HostScreen.width - width) / 2;
    y = (HostScreen.height - height) / 2;
  }
  if (OpenHostWindow(x, y, width, height) != 0) {
    // The display stays as it was when its window opens again.
    if (ReopenPreviousWindow(wasOwnScreen, wasStyle, wasX, wasY) == 0) {
      TraceHost("mode-switch-refused\n");
      return ZV_ERR_OPEN_WINDOW;
    }
    // No window at all: the player cannot go on invisibly.
    HostFatalError = ZV_ERR_OPEN_WINDOW;
    vmEngine.QuitFlag = 1;
    TraceHost("mode-switch-failed\n");
    return ZV_ERR_OPEN_WINDOW;
  }
  if (redraw) RedrawDisplay(thread);
  else PresentDisplay(1);
  // The window left goes once the new one shows the picture; the trace
  // names the mode once its window is the only one.
  SettleHostWindow();
  TraceHost("mode %d\n", int(fullScreen));
  // HIDEPOINTER hides the pointer on a screen of the display's own (and on
  // the borderless window of a fake full screen it started as); every other
  // window shows it.
  if (HostView.hidePointer && (OwnScreenOpen || (OwnScreenAtStart == 0 && HostView.fakeFullScreen)))
    SetBlankPointer();
  else
    ShowDefaultPointer(0);
  return 0;
}

// The tray icon's label: the applet's name, else the window's title when
// the window has one, else "Zorvane".
static void TrayLabel(const zvDisplaySettings* state, char* out, size_t size) {
  const char* title = HostView.window != nullptr ? SDL_GetWindowTitle(HostView.window) : "";
  if (state != nullptr && state->appletName[0] != '\0') Latin1ToUtf8(state->appletName, out, size);
  else if (!WindowStyle.borderless && title != nullptr && title[0] != '\0') std::snprintf(out, size, "%s", title);
  else std::snprintf(out, size, "Zorvane");
}

static const zvDisplaySettings* (*SettingsLookup)(VmThread* thread) = nullptr;

void SetDisplaySettingsLookup(const zvDisplaySettings* (*lookup)(VmThread* thread)) { SettingsLookup = lookup; }

// On X11 the display hides behind an icon in the system tray, with the
// picture of the applet's own icon when it has one; elsewhere, or without
// a tray, it is minimised.
static bool HideIntoTray(VmThread* thread) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
  const zvDisplaySettings* state = thread != nullptr && SettingsLookup != nullptr ? SettingsLookup(thread) : nullptr;
  char label[768];
  TrayLabel(state, label, sizeof label);
  zvDiskObject* icon = nullptr;
  if (state != nullptr && state->scriptFile[0] != '\0')
    GetDiskObjectAt(state->startDirFd >= 0 ? state->startDirFd : AT_FDCWD, state->scriptFile, &icon);
  zvTrayPicture picture{};
  int made = MakeTrayPicture(icon, &picture);
  FreeDiskObject(icon);
  bool docked = made == 0 && OpenTrayIcon(nullptr, label, &picture) == 0;
  FreeTrayPicture(&picture);
  if (docked) TraceHost("tray %lu\n", TrayIconWindow());
  return docked;
}

// How the hidden display went: minimised, or its window taken off the
// screen (into the tray, or where no window manager minimises it).
static bool HiddenUnmapped = false;

void SetDisplayHidden(VmThread* thread, int32_t hide) {
  hide = hide != 0;
  if (hide == DisplayHidden || HostView.window == nullptr) return;
  if (hide) {
    HiddenUnmapped = HideIntoTray(thread) || (X11Video() && !X11ManagerRunning(HostView.window));
    if (HiddenUnmapped) SDL_HideWindow(HostView.window);
    else SDL_MinimizeWindow(HostView.window);
    CancelWindowDrag();
    CancelWindowSizing();
    SetWindowBitmap(nullptr, 0, 0);
    MainWindow = nullptr;
    DisplayHidden = 1;
    TraceHost("hide\n");
    return;
  }
  DisplayHidden = 0;
  MainWindow = HostView.window;
  if (TrayIconOpen() || HiddenUnmapped) {
    CloseTrayIcon();
    SDL_ShowWindow(HostView.window);
    SDL_RaiseWindow(HostView.window);
  } else {
    SDL_RestoreWindow(HostView.window);
  }
  SetWindowBitmap(HostView.picture, 0, 0);
  // The own screen shows again with the title the script set last.
  if (ScreenTitleHeight() > 0) MakeScreenTitle(&HostView);
  TraceHost("show\n");
  RedrawDisplay(thread);
}
