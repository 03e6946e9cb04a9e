// The SDL window of the display host.
#include <cstring>

#include "base/error_codes.h"
#include "platform/display/display_host.h"
#include "platform/display/display_lost.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/host_view.h"
#include "platform/display/keep_libraries.h"
#include "platform/display/x11_host.h"
#include "platform/requesters/requesters.h"
#include "platform/system/graphics_room.h"

void ReadWindowGeometry() {
  zvHostView& v = HostView;
  zvWindowGeometry& g = WindowGeometry;
  if (v.window == nullptr || v.picture == nullptr) return;
  if (v.composed) {
    g.left = g.top = g.horizontal = g.vertical = 0;
    g.x = v.viewX;
    g.y = v.viewY;
  } else {
    int top = 0, left = 0, bottom = 0, right = 0, x = 0, y = 0;
    if (WindowStyle.borderless || SDL_GetWindowBordersSize(v.window, &top, &left, &bottom, &right) != 0)
      top = left = bottom = right = 0;
    SDL_GetWindowPosition(v.window, &x, &y);
    g.left = left;
    g.top = top;
    g.horizontal = left + right;
    g.vertical = top + bottom;
    g.x = x - left - HostScreen.x;
    g.y = y - top - HostScreen.y;
  }
  g.width = v.picture->Width + g.horizontal;
  g.height = v.picture->Height + g.vertical;
}

void MeasureWindowFrame(int32_t width, int32_t height, int32_t sizeable, int32_t* horizontal, int32_t* vertical) {
  const zvHostView& v = HostView;
  int top = 0, left = 0, bottom = 0, right = 0;
  bool framed = v.window != nullptr && !v.composed && !WindowStyle.borderless &&
                SDL_GetWindowBordersSize(v.window, &top, &left, &bottom, &right) == 0 && (top | left | bottom | right) != 0;
  if (!framed) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (X11FrameExtents(width, height, sizeable, &l, &t, &r, &b)) {
      left = l;
      top = t;
      right = r;
      bottom = b;
    } else {
      top = left = bottom = right = 0;
    }
  }
  *horizontal = left + right;
  *vertical = top + bottom;
}

// SDL's dummy driver shows nothing: its window gets no renderer and no
// texture, and presenting it costs nothing. The picture stays ours to read.
static bool UnseenWindow() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "dummy") == 0;
}

static int MakeRenderer(zvHostView* v, bool software) {
  if (UnseenWindow()) return 0;
  // OpenGL drawn on the processor: SDL's software renderer serves better.
  bool asideGL = !software && RendererPutAside();
  v->renderer = software || asideGL ? nullptr : SDL_CreateRenderer(v->window, -1, 0);
  if (v->renderer != nullptr && PutRendererAside(v->renderer)) {
    SDL_DestroyRenderer(v->renderer);
    v->renderer = nullptr;
    asideGL = true;
  }
  if (v->renderer == nullptr && (GraphicsSoftwareOnly() || asideGL)) {
    // The window's pixels go straight to the server, never through GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (v->renderer == nullptr) v->renderer = SDL_CreateRenderer(v->window, -1, SDL_RENDERER_SOFTWARE);
  if (v->renderer == nullptr && asideGL) v->renderer = SDL_CreateRenderer(v->window, -1, 0);
  if (v->renderer == nullptr) return ZV_ERR_OPEN_WINDOW;
  v->texture = SDL_CreateTexture(v->renderer, ScreenTextureFormat(), SDL_TEXTUREACCESS_STREAMING,
                                 v->picture->Width, v->picture->Height);
  if (v->texture == nullptr) return ZV_ERR_OPEN_WINDOW;
  UploadWholeNext();
  WatchTextureLoss();
  // The picture's alpha bytes mean nothing on the screen.
  SDL_SetTextureBlendMode(v->texture, SDL_BLENDMODE_NONE);
  if (v->composed && ShownBackfill != nullptr) {
    v->backTexture = SDL_CreateTexture(v->renderer, ScreenTextureFormat(), SDL_TEXTUREACCESS_STATIC,
                                       ShownBackfill->Width, ShownBackfill->Height);
    if (v->backTexture == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    SDL_SetTextureBlendMode(v->backTexture, SDL_BLENDMODE_NONE);
    SDL_UpdateTexture(v->backTexture, nullptr, ShownBackfill->Planes[0], ShownBackfill->BytesPerRow);
  }
  return 0;
}

static void FreeRenderer(zvHostView* v) {
  UnwatchTextureLoss();
  if (v->backTexture != nullptr) SDL_DestroyTexture(v->backTexture);
  if (v->texture != nullptr) SDL_DestroyTexture(v->texture);
  if (v->renderer != nullptr) SDL_DestroyRenderer(v->renderer);
  v->texture = nullptr;
  v->backTexture = nullptr;
  v->renderer = nullptr;
}

// A shaped X window is drawn through the window's own pixels (XPutImage),
// which the server clips to the shape; an OpenGL context may draw its whole
// buffer (Xvfb's does after a resize).
void UseShapedRenderer(zvHostView* v) {
  SDL_RendererInfo info;
  if (v->renderer == nullptr || (SDL_GetRendererInfo(v->renderer, &info) == 0 &&
                                 (info.flags & SDL_RENDERER_SOFTWARE) != 0))
    return;
  FreeRenderer(v);
  // The window's pixels go straight to the server, not through a texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (MakeRenderer(v, true) != 0 && !GraphicsSoftwareOnly()) {
    FreeRenderer(v);
    MakeRenderer(v, false);
  }
}

bool BackfillShown() { return ShownBackfill != nullptr && OwnScreenOpen == OwnScreenAtStart; }

void Latin1ToUtf8(const char* in, char* out, size_t size) {
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); *p && n + 3 < size; p++) {
    if (*p < 0x80) {
      out[n++] = char(*p);
    } else {
      out[n++] = char(0xC0 | (*p >> 6));
      out[n++] = char(0x80 | (*p & 0x3F));
    }
  }
  out[n] = '\0';
}

// The window is made for OpenGL from the start where it can be: SDL's
// OpenGL renderer would otherwise destroy the window it was given and make
// another, so that the desktop (and whoever waits for the window) sees one
// window shown and gone before the real one.
static SDL_Window* CreateWindow(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
  char title[768];
  Latin1ToUtf8(WindowStyle.title, title, sizeof title);
  if (!UnseenWindow() && !GraphicsSoftwareOnly()) {
    SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_OPENGL);
    if (window != nullptr) return window;
  }
  return SDL_CreateWindow(title, x, y, w, h, flags);
}

// SDL_FilterEvents keeps the events this returns 1 for.
static int KeepAllButWindowEvents(void* window, SDL_Event* e) {
  return e->type != SDL_WINDOWEVENT || e->window.windowID != *static_cast<uint32_t*>(window) ||
         e->window.event == SDL_WINDOWEVENT_CLOSE;
}

// Takes the window off the screen at once, with its last picture, and
// destroys it. What SDL queued about it (shown, hidden, focus) would reach
// the next window's pump as its own; a close the user asked for stays.
static void DestroyHostWindow(SDL_Window* window) {
  X11WithdrawWindow(window);
  SDL_HideWindow(window);
  uint32_t id = SDL_GetWindowID(window);
  SDL_DestroyWindow(window);
  SDL_FilterEvents(KeepAllButWindowEvents, &id);
}

// The window a new one replaces (a mode switch): it stays on the screen
// with its last picture until the new window has shown its first.
static SDL_Window* RetiredWindow = nullptr;

static void RetireHostWindow() {
  zvHostView& v = HostView;
  if (v.window == nullptr || DisplayServerLost() || RetiredWindow != nullptr) {
    CloseHostWindow();
    return;
  }
  SetRequesterWindow(nullptr);
  FreeScreenTitle(&v, true);
  FreeRenderer(&v);
  X11WatchRelease(false);
  RetiredWindow = v.window;
  v.window = nullptr;
  MainWindow = nullptr;
}

// Before the window is shown: the server paints it with what the player
// will present into it (the picture where it will lie, around it the
// backdrop), so that neither a plain colour nor black shows between the
// map and the first presentation, nor where the window it replaces leaves.
static void PaintBeforeShow(zvHostView* v, int32_t width, int32_t height) {
  uint32_t colour = v->composed ? BackdropColour(v) : v->colour;
  int32_t x = 0, y = 0;
  if (v->composed) {
    x = v->viewX;
    y = v->viewY;
    if (OwnScreenOpen) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(v->window, &ww, &wh);
      x = (ww - width) / 2;
      y = (wh - height) / 2;
    }
  }
  const zvBitmap* back = v->composed && BackfillShown() ? ShownBackfill : nullptr;
  SDL_Rect backArea = back != nullptr ? BackdropRect(v) : SDL_Rect{0, 0, 0, 0};
  if (v->picture == nullptr || !X11SetWindowPicture(v->window, colour, back, backArea, v->picture, x, y))
    X11SetWindowBackground(v->window, colour);
}

void SettleHostWindow() {
  zvHostView& v = HostView;
  if (RetiredWindow != nullptr) {
    DestroyHostWindow(RetiredWindow);
    RetiredWindow = nullptr;
  }
  if (v.window == nullptr || DisplayServerLost()) return;
  // From now on what the server exposes before the next frame is the
  // display's colour; a user's resize keeps the picture at the top left.
  if (v.composed) X11SetWindowBackground(v.window, BackdropColour(&v));
  else X11KeepContentOnResize(v.window, v.colour);
}

int OpenHostWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
  zvHostView& v = HostView;
  RetireHostWindow();
  v.screenMode = -1;
  v.composed = 0;
  v.resizePending = 0;
  // Shown only once the server knows what to paint it in (below).
  uint32_t flags = SDL_WINDOW_HIDDEN;
  int32_t w = width, h = height;
  if (OwnScreenOpen) {
    // A screen of its own: the smallest mode that holds the display, the
    // display centred on it.
    int32_t cw = 0, ch = 0;
    bool chosen = v.chosenMode >= 0 && ScreenModeSize(v.chosenMode, &cw, &ch) && cw >= width && ch >= height;
    v.screenMode = chosen ? v.chosenMode : FindScreenMode(width, height, StartDepth, 1);
    if (v.screenMode < 0) v.screenMode = FindScreenMode(width, height, StartDepth, 0);
    int32_t mw = 0, mh = 0;
    if (v.screenMode < 0 || !ScreenModeSize(v.screenMode, &mw, &mh)) {
      mw = HostScreen.width;
      mh = HostScreen.height;
    }
    v.composed = 1;
    // The mode itself when there is one; else the desktop as it is.
    flags |= v.screenMode >= 0 ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    w = mw;
    h = mh;
  } else if (WindowStyle.backfillKind != 0) {
    // A backdrop behind the window: both composed in one window over the screen.
    v.composed = 1;
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w = HostScreen.width;
    h = HostScreen.height;
    v.viewX = x;
    v.viewY = y;
  } else {
    if (WindowStyle.borderless) flags |= SDL_WINDOW_BORDERLESS;
    // A borderless window is resized by its corner (window_sizing.cpp): its
    // limits must let the window manager resize it too.
    if (WindowStyle.sizeable) flags |= SDL_WINDOW_RESIZABLE;
    v.viewX = v.viewY = 0;
  }
  if (!OwnScreenOpen) ReadScreen();
  // Positions are the screen's; SDL's are those among all monitors.
  v.window = CreateWindow(HostScreen.x + (v.composed ? 0 : x), HostScreen.y + (v.composed ? 0 : y), w, h, flags);
  if (v.window == nullptr && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN) {
    // The mode could not be set: the desktop as it is serves.
    flags = (flags & ~uint32_t(SDL_WINDOW_FULLSCREEN)) | SDL_WINDOW_FULLSCREEN_DESKTOP;
    v.window = CreateWindow(HostScreen.x, HostScreen.y, w, h, flags);
  }
  if (v.window == nullptr) return ZV_ERR_OPEN_WINDOW;
  // A borderless window is dragged and sized by the player itself, which
  // ends each where the button was let go (window_drag.cpp); every press
  // in a window is taken where the server saw it (a window may have moved
  // under a pointer that stayed where it was).
  X11WatchRelease(!v.composed);
  v.screenDepth = 0;
  if (OwnScreenOpen && v.screenMode >= 0 && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN) {
    // The mode itself: its size, refresh rate and a format of the depth
    // asked for (DEPTH on the screen it started on, else the desktop's).
    v.screenDepth = ApplyScreenMode(v.window, v.screenMode, OwnScreenAtStart ? v.chosenDepth : StartDepth);
  }
  WatchWindowConnection(v.window);
  // From the moment the server maps the window it paints it with the
  // display's picture (around it the backdrop when composed), so that what
  // lay on the screen beneath never shows in it, however long the renderer
  // and the first presentation take.
  PaintBeforeShow(&v, width, height);
  if (v.composed) X11AskFullScreenAtMap(v.window);
  SDL_ShowWindow(v.window);
  if (OwnScreenOpen) {
    // The own screen is what the window covers; the display sits in its middle.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(v.window, &ww, &wh);
    HostScreen.width = ww;
    HostScreen.height = wh;
    v.viewX = (ww - width) / 2;
    v.viewY = (wh - height) / 2;
  }
  int made = MakeRenderer(&v, GraphicsSoftwareOnly());
  if (made == 0 && MakeScreenTitle(&v) != 0) made = ZV_ERR_OUT_OF_MEMORY;
  if (made != 0) {
    CloseHostWindow();
    return made;
  }
  if (!v.composed) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!WindowStyle.borderless && SDL_GetWindowBordersSize(v.window, &top, &left, &bottom, &right) == 0)
      SDL_SetWindowPosition(v.window, HostScreen.x + x + left, HostScreen.y + y + top);
    if (!WindowStyle.borderless && WindowStyle.fixed) X11KeepWindowInPlace(v.window, WindowStyle.sizeable);
    SDL_SetWindowMinimumSize(v.window, 1, 1);
    // The user may make the window as large as the screen, never smaller
    // than the display's own size.
    SDL_SetWindowMaximumSize(v.window, width > HostScreen.width ? width : HostScreen.width,
                             height > HostScreen.height ? height : HostScreen.height);
  }
  KeepGraphicsLibraries();
  MainWindow = v.window;
  SetRequesterWindow(v.window);  // message boxes open over the display
  ReadWindowGeometry();
  if (!v.composed) {
    WindowGeometry.x = x;
    WindowGeometry.y = y;
  }
  SDL_DisplayMode mode;
  int index = SDL_GetWindowDisplayIndex(v.window);
  int refresh = 0;
  if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) == 0) refresh = mode.refresh_rate;
  StartFramePacing(refresh);
  ShowWindowShape();
  return 0;
}

void CloseHostWindow() {
  zvHostView& v = HostView;
  if (v.window != nullptr) SetRequesterWindow(nullptr);
  if (DisplayServerLost()) {
    // The window's X server is gone: SDL would wait for its answer forever
    // (hiding a window waits for the server's unmap). The window and its
    // renderer are left to the end of the process.
    v.texture = v.backTexture = nullptr;
    FreeScreenTitle(&v, false);
    v.renderer = nullptr;
    v.window = nullptr;
    RetiredWindow = nullptr;
    MainWindow = nullptr;
    return;
  }
  if (RetiredWindow != nullptr) DestroyHostWindow(RetiredWindow);
  RetiredWindow = nullptr;
  // Off the screen first, with its last picture: the window goes at once,
  // and nothing beneath shows in its place while it is taken apart.
  if (v.window != nullptr) {
    X11WithdrawWindow(v.window);
    SDL_HideWindow(v.window);
  }
  FreeScreenTitle(&v, true);
  FreeRenderer(&v);
  X11WatchRelease(false);
  if (v.window != nullptr) DestroyHostWindow(v.window);
  v.window = nullptr;
  MainWindow = nullptr;
}

void ResizeHostWindow(zvHostView* v, int32_t recentre) {
  if (v->window == nullptr) return;
  SDL_Texture* texture = v->renderer == nullptr ? nullptr : SDL_CreateTexture(v->renderer, ScreenTextureFormat(), SDL_TEXTUREACCESS_STREAMING,
                                           v->picture->Width, v->picture->Height);
  if (texture != nullptr) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_DestroyTexture(v->texture);
    v->texture = texture;
  }
  if (v->composed) {
    if (recentre) {
      int w = 0, h = 0;
      SDL_GetWindowSize(v->window, &w, &h);
      v->viewX = (w - v->picture->Width) / 2;
      v->viewY = (h - v->picture->Height) / 2;
    }
    ReadWindowGeometry();
    return;
  }
  if (recentre) v->resizePending = 1;
}

// SDL hears of the new size (the server's configure event, which the
// resize has waited for) before the picture is presented at it.
static void FollowServerSize(SDL_Window* window, int32_t width, int32_t height) {
  enum { ZV_FOLLOW_STEPS = 50, ZV_FOLLOW_STEP_MS = 2 };
  for (int i = 0; i < ZV_FOLLOW_STEPS; i++) {
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w == width && h == height) return;
    SDL_Delay(ZV_FOLLOW_STEP_MS);
  }
}

void ApplyWindowResize(zvHostView* v) {
  v->resizePending = 0;
  if (v->window == nullptr || v->composed || v->picture == nullptr) return;
  const zvWindowGeometry& g = WindowGeometry;
  int32_t width = v->picture->Width, height = v->picture->Height;
  int32_t sizeable = (SDL_GetWindowFlags(v->window) & SDL_WINDOW_RESIZABLE) != 0;
  if (X11MoveResizeWindow(v->window, HostScreen.x + g.x, HostScreen.y + g.y, width, height, sizeable, v->picture,
                          v->colour)) {
    FollowServerSize(v->window, width, height);
    return;
  }
  SDL_SetWindowSize(v->window, width, height);
  PlaceHostWindow(v);
}

void PlaceHostWindow(zvHostView* v) {
  if (v->window == nullptr) return;
  const zvWindowGeometry& g = WindowGeometry;
  if (v->composed) {
    v->viewX = g.x;
    v->viewY = g.y;
    PresentDisplay(1);
    return;
  }
  SDL_SetWindowPosition(v->window, HostScreen.x + g.x + g.left, HostScreen.y + g.y + g.top);
}

uint32_t BackdropColour(const zvHostView* v) { return BackfillShown() || ShownBackfill == nullptr ? v->backdrop : 0; }

void PresentPicture(zvHostView* v) {
  if (v->texture == nullptr) return;
  const zvBitmap* p = v->picture;
  UploadPicture(v);
  SDL_Rect dst{v->viewX, v->viewY, p->Width, p->Height};
  if (v->composed) {
    uint32_t c = BackdropColour(v);
    SDL_SetRenderDrawColor(v->renderer, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255);
    SDL_RenderClear(v->renderer);
    if (v->backTexture != nullptr && BackfillShown()) {
      SDL_Rect back = BackdropRect(v);
      SDL_RenderCopy(v->renderer, v->backTexture, nullptr, &back);
    }
    PresentScreenTitle(v);
  }
  if (!v->composed) {
    SDL_RenderCopy(v->renderer, v->texture, nullptr, &dst);
  } else {
    // Over the backdrop the display shows in its shape.
    ForEachShapePart(p->Width, p->Height, [v](int32_t x, int32_t y, int32_t w, int32_t h) {
      SDL_Rect from{x, y, w, h}, to{v->viewX + x, v->viewY + y, w, h};
      SDL_RenderCopy(v->renderer, v->texture, &from, &to);
    });
  }
  SDL_RenderPresent(v->renderer);
}
