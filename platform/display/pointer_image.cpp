// A custom pointer from a picture file.
#include <SDL.h>

#include "base/error_codes.h"
#include "gfx/argb.h"
#include "gfx/position.h"
#include "platform/display/display_host.h"
#include "platform/display/pointer.h"
#include "platform/pictures/picture_load.h"
#include "platform/system/error_args.h"
#include "platform/system/host_trace.h"

// Defined in pointer.cpp; replaced here only after FreeCustomPointer has freed the previous one.
extern SDL_Cursor* CustomCursor;

// The cursor from the picture's ARGB words: pen 0's colour is see-through.
static SDL_Cursor* MakeCursor(uint8_t* pixels, int32_t width, int32_t height, uint32_t clear, int32_t hotX,
                              int32_t hotY) {
  // Rewrites the buffer in place: a pixel whose colour equals clear gets alpha 0, any other gets
  // alpha FF. With clear 0x000000, 0x12FFFFFF becomes 0xFFFFFFFF and 0x80000000 becomes 0.
  for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
    uint32_t rgb = ARGBWord(pixels, i) & 0xFFFFFF;
    SetARGBWord(pixels, i, rgb == clear ? 0 : (0xFF000000u | rgb));
  }
  // The surface uses pixels without copying them, so freeing it leaves the buffer for the caller
  // to free.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB32);
  if (surface == nullptr) return nullptr;
  // A hot spot below the picture is allowed; SDL wants it inside.
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY < height ? hotY : height - 1);
  SDL_FreeSurface(surface);
  return cursor;
}

int32_t LoadPointerImage(const char* file, int32_t hotX, int32_t hotY) {
  SetErrorArgText(file);
  zvPictureInfo info{};
  if (QueryPictureInfo(file, &info) != 0) {
    SetErrorArgText(file);
    return ZV_ERR_CANNOT_LOAD_PICTURE;
  }
  // Depth 2 means 4 colours; wider than 16 pixels is refused before anything is loaded.
  if (info.depth != 2 || info.width > 16) return ZV_ERR_POINTER_IMAGE;
  int32_t x = ResolveX(hotX, 1, info.width), y = ResolveY(hotY, 1, info.height);
  // The x must fall within 16 pixels and y may not be above the picture; a y below it is clamped
  // in MakeCursor.
  if (x < 0 || x > 15 || y < 0) return ZV_ERR_WRONG_USAGE;
  uint8_t* pixels = nullptr;
  uint32_t* palette = nullptr;
  int32_t key = -1, width = 0, height = 0;
  int32_t code = LoadPictureDT(file, nullptr, -1, 0, 0, &pixels, nullptr, &palette, &key, &width, &height);
  if (code != 0) {
    SetErrorArgText(file);
    return code == ZV_ERR_OUT_OF_MEMORY ? ZV_ERR_OUT_OF_MEMORY : ZV_ERR_CANNOT_LOAD_PICTURE;
  }
  // The see-through colour is pen 0's, or the top-left pixel's when the loader gives no palette.
  uint32_t clear = palette != nullptr ? palette[0] & 0xFFFFFF : ARGBWord(pixels, 0) & 0xFFFFFF;
  std::free(palette);
  // Headless (no video, or the dummy driver) there is no pointer to show.
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  bool headless = driver == nullptr || SDL_strcmp(driver, "dummy") == 0;
  // Headless, loading still succeeds: the old custom cursor is freed and none takes its place.
  SDL_Cursor* cursor = headless ? nullptr : MakeCursor(pixels, width, height, clear, x, y);
  FreeARGB(pixels);
  // A failed cursor is reported as lack of memory, and the previous custom pointer stays.
  if (cursor == nullptr && !headless) return ZV_ERR_OUT_OF_MEMORY;
  FreeCustomPointer();
  CustomCursor = cursor;
  // Without a window the cursor is only stored, not shown.
  if (MainWindow != nullptr && cursor != nullptr) {
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
  }
  TraceHost("pointer custom %d %d\n", int(x), int(y));
  return 0;
}
