// The display host's SDL side: the window, its renderer and texture, and
// where the display's inner area lies inside the window.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "gfx/bitmap.h"
#include "platform/display/display_host.h"

struct zvHostView {
  zvBitmap* picture;        // the display's inner area, screen format
  uint32_t colour;          // the display colour: new areas after a resize
  uint64_t presentedDraws;  // WindowDrawCount() at the last presentation
  SDL_Window* window;       // also while hidden (MainWindow is then NULL)
  SDL_Renderer* renderer;
  SDL_Texture* texture;
  SDL_Texture* backTexture; // ShownBackfill, when composed
  int32_t composed;         // the window covers the screen: backdrop and display composed by us
  uint32_t backdrop;        // 0xRRGGBB around the display when composed
  int32_t viewX, viewY;     // the inner area inside the SDL window
  int32_t screenMode;       // SDL display mode index of the own screen, -1 none
  int32_t chosenMode;       // the mode ChooseScreen chose for it, -1 none
  zvWindowStyle startStyle; // the window as the display opened, for the way back
  int32_t savedX, savedY;   // the window's place before a mode switch
  int32_t chosenDepth;      // DEPTH of the own screen the display started on
  int32_t screenDepth;      // the depth of the own screen's mode now in use
  int32_t hidePointer;      // HIDEPOINTER
  int32_t fakeFullScreen;   // started as a borderless window over a black backdrop
  int32_t screenTitleShown; // the own screen it starts on has a title bar (no HIDETITLEBAR)
  const char* screenTitle;  // that screen's title: the player's title, which SetTitle rewrites
  zvBitmap* titleBar;       // the own screen's title bar while it shows, NULL otherwise
  SDL_Texture* titleTexture;
  int32_t resizePending;    // the player changed the picture's size: the window follows at the next present
  zvDrawnArea lastDrawn;    // what the last presentation found drawn (picture_upload.cpp)
};

extern zvHostView HostView;

// The size gadget of a borderless SIZEABLE window: a square in its
// bottom-right corner.
enum { ZV_SIZE_GADGET = 10 };

// Where the pointer is (screen coordinates among all monitors) and whether
// the left button is held, as the X server has it now (window_drag.cpp; the
// drag strip and the size gadget follow only a held button).
bool PointerHeld(int* x, int* y);
// For the drag strip and the size gadget once PointerHeld found the left
// button up: whether its release is lost, so that the follower ends by
// itself at the pointer's place. SDL lets go of the pointer's hold from
// the press when it handles a crossing into the window from before the
// press only after it, and the moves and the release that follow go to
// what lies under the pointer. Such a release is sent to the window again
// from the pointer's place now (once: *resent), which SDL, holding the
// button down until a release comes, and the follower take as the
// server's own.
bool ReleaseLost(bool* resent);

// Opens the SDL window for the inner area at outer position x, y, by
// OwnScreenOpen and WindowStyle; fills WindowGeometry. 0 or 1010.
// A window open before stays on the screen until SettleHostWindow, which
// the caller calls once it has presented the new window's first picture.
int OpenHostWindow(int32_t x, int32_t y, int32_t width, int32_t height);
void SettleHostWindow();
void CloseHostWindow();
// The picture's size changed: the texture follows at once; with recentre
// (the player's own change) the window is moved and resized at the next
// presentation (ApplyWindowResize), when the picture of the new size is
// drawn, so that the window shows it from its first look at that size.
// Without it the user has resized the window already.
void ResizeHostWindow(zvHostView* view, int32_t recentre);
// The window to the picture's size at the place WindowGeometry holds (its
// outer box, centred by the resize), in one step; SDL learns the new size
// before it returns.
void ApplyWindowResize(zvHostView* view);
// WindowGeometry's position changed: the window follows.
void PlaceHostWindow(zvHostView* view);
// A window that takes a shape from the X server gets a software renderer.
void UseShapedRenderer(zvHostView* view);
// The picture to the window: texture update, copy, present.
void PresentPicture(zvHostView* view);
// The texture update: the part of the picture drawn since the last one
// (the window view's drawn area), the whole picture when most of it was
// drawn, after UploadWholeNext and after the renderer lost its textures
// (reported while WatchTextureLoss is on, from the renderer's making to
// UnwatchTextureLoss at its end).
void UploadPicture(zvHostView* view);
void UploadWholeNext();
void WatchTextureLoss();
void UnwatchTextureLoss();
// Whether a renderer is OpenGL drawn by Mesa's rasterizer on the processor,
// which a 2D picture is better without; PutRendererAside: such a renderer
// where the user chose neither a render driver (SDL_RENDER_DRIVER) nor
// that rasterizer's threads (LP_NUM_THREADS).
// Once it said so, it says so for every later renderer too (RendererPutAside).
bool RasterizedOnProcessor(SDL_Renderer* renderer);
bool PutRendererAside(SDL_Renderer* renderer);
bool RendererPutAside();
// The own screen's title bar (screen_title.cpp): its rows at the top of
// the screen, 0 while none shows; made with the window (0, or 1000),
// freed with it (texture too unless only forgotten), drawn when presented.
int32_t ScreenTitleHeight();
int MakeScreenTitle(zvHostView* view);
void FreeScreenTitle(zvHostView* view, bool destroyTexture);
void PresentScreenTitle(zvHostView* view);
// Where the backdrop lies on the composed window: below the title bar.
SDL_Rect BackdropRect(const zvHostView* view);
// Latin-1 program text to the UTF-8 the host wants (size: at least 1).
void Latin1ToUtf8(const char* in, char* out, size_t size);
// True while the backdrop's picture shows (not parked).
bool BackfillShown();
// The colour of a composed window around the display and its backdrop's
// picture: the backdrop's colour while it shows, black while it is parked.
uint32_t BackdropColour(const zvHostView* view);
// Reads the screen (the desktop's display mode) into HostScreen.
void ReadScreen();

// Calls part(x, y, w, h) for each rectangle of the inner area of width x
// height that the window's shape shows: the whole area without a shape.
template <typename Part>
void ForEachShapePart(int32_t width, int32_t height, Part part) {
  const zvShapeRegion* r = ShapeRegion;
  if (r == nullptr) {
    part(0, 0, width, height);
    return;
  }
  for (int32_t i = 0; i < r->count; i++) {
    int32_t x1 = r->rects[i].x1 - r->left, x2 = r->rects[i].x2 - r->left;
    int32_t y1 = r->rects[i].y1 - r->top, y2 = r->rects[i].y2 - r->top;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 >= width) x2 = width - 1;
    if (y2 >= height) y2 = height - 1;
    if (x1 <= x2 && y1 <= y2) part(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  }
}
