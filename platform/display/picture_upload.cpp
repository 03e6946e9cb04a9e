// The picture to the window's texture: only what was drawn since the last
// presentation goes up. The texture keeps what it was given; a new texture
// (a new window, renderer or size) and a texture the renderer lost get the
// whole picture.
#include <atomic>

#include "platform/display/host_view.h"

// Set by the event watch (whichever thread SDL reports the loss on), taken
// by the next upload.
static std::atomic<bool> UploadWhole{true};

void UploadWholeNext() { UploadWhole.store(true, std::memory_order_relaxed); }

static int NoteTextureLoss(void*, SDL_Event* e) {
  if (e->type == SDL_RENDER_TARGETS_RESET || e->type == SDL_RENDER_DEVICE_RESET) UploadWholeNext();
  return 1;
}

void WatchTextureLoss() {
  SDL_DelEventWatch(NoteTextureLoss, nullptr);
  SDL_AddEventWatch(NoteTextureLoss, nullptr);
}

void UnwatchTextureLoss() { SDL_DelEventWatch(NoteTextureLoss, nullptr); }

static zvDrawnArea Union(const zvDrawnArea& a, const zvDrawnArea& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  int32_t x1 = a.x < b.x ? a.x : b.x, y1 = a.y < b.y ? a.y : b.y;
  int32_t x2 = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
  int32_t y2 = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
  return zvDrawnArea{x1, y1, x2 - x1, y2 - y1};
}

void UploadPicture(zvHostView* v) {
  const zvBitmap* p = v->picture;
  int32_t left = 0, top = 0;
  bool ours = WindowBitmap(&left, &top) == p && left == 0 && top == 0;
  zvDrawnArea drawn = TakeWindowDrawnArea();
  // A drawing on another thread that had begun when the last presentation
  // took its area may have ended only after that upload: its area goes up
  // once more.
  zvDrawnArea area = Union(drawn, v->lastDrawn);
  v->lastDrawn = drawn;
  bool whole = UploadWhole.exchange(false, std::memory_order_relaxed) || !ours;
  // Most of the picture drawn: one upload of the whole costs no more.
  if (whole || 2 * int64_t(area.width) * area.height > int64_t(p->Width) * p->Height) {
    SDL_UpdateTexture(v->texture, nullptr, p->Planes[0], p->BytesPerRow);
    return;
  }
  if (area.width <= 0 || area.height <= 0) return;
  SDL_Rect r{area.x, area.y, area.width, area.height};
  SDL_UpdateTexture(v->texture, &r, BitmapPixel(p, area.x, area.y), p->BytesPerRow);
}
