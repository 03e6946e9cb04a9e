// The pointer over SDL cursors and warping.
#include "platform/display/pointer.h"

#include <SDL.h>

#include "platform/display/display_host.h"
#include "platform/display/host_view.h"
#include "platform/system/host_trace.h"

// Both are made on first use and kept until FreePointers, so repeated calls reuse one cursor of
// each kind.
static SDL_Cursor* ArrowCursor = nullptr;
static SDL_Cursor* BusyCursor = nullptr;
// Not static, because pointer_image.cpp stores a new custom cursor here; only FreeCustomPointer
// frees it.
SDL_Cursor* CustomCursor = nullptr;

void ShowDefaultPointer(int32_t busy) {
  if (MainWindow == nullptr) return;
  SDL_Cursor** cursor = busy ? &BusyCursor : &ArrowCursor;
  // A failed creation leaves the slot null, so the next call tries again; the pointer is still
  // shown.
  if (*cursor == nullptr) *cursor = SDL_CreateSystemCursor(busy ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
  if (*cursor != nullptr) SDL_SetCursor(*cursor);
  SDL_ShowCursor(SDL_ENABLE);
  TraceHost("pointer %s\n", busy ? "busy" : "default");
}

void SetBlankPointer() {
  if (MainWindow == nullptr) return;
  SDL_ShowCursor(SDL_DISABLE);
  TraceHost("pointer blank\n");
}

void FreeCustomPointer() {
  if (CustomCursor == nullptr) return;
  // Switches to the arrow before freeing, so SDL is not left holding the freed cursor as its
  // current one.
  if (SDL_GetCursor() == CustomCursor) {
    if (ArrowCursor == nullptr) ArrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (ArrowCursor != nullptr) SDL_SetCursor(ArrowCursor);
  }
  SDL_FreeCursor(CustomCursor);
  CustomCursor = nullptr;
}

void MovePointerTo(int32_t x, int32_t y) {
  if (MainWindow == nullptr) return;
  // The warp takes window coordinates, so the view's offset is added, while MouseX and MouseY keep
  // the inner-area position.
  SDL_WarpMouseInWindow(MainWindow, x + HostView.viewX, y + HostView.viewY);
  MouseX = x;
  MouseY = y;
  TraceHost("pointer-move %d %d\n", int(x), int(y));
}

void FreePointers() {
  FreeCustomPointer();
  if (ArrowCursor != nullptr) SDL_FreeCursor(ArrowCursor);
  if (BusyCursor != nullptr) SDL_FreeCursor(BusyCursor);
  ArrowCursor = BusyCursor = nullptr;
}
