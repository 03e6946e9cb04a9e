// The screen's pixel format: what SDL reports for the screen, as the
// player's PixelFormat numbers, and back for the window's textures.
#include <cstring>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/pixel_format.h"
#include "platform/display/display_host.h"

// A 32-bit format without alpha stands for the one with alpha in its byte:
// the screen ignores the byte, and PixelFormat has no "X" layouts.
static uint32_t WithAlphaByte(uint32_t format) {
  switch (format) {
    case SDL_PIXELFORMAT_RGB888: return SDL_PIXELFORMAT_ARGB8888;
    case SDL_PIXELFORMAT_BGR888: return SDL_PIXELFORMAT_ABGR8888;
    case SDL_PIXELFORMAT_RGBX8888: return SDL_PIXELFORMAT_RGBA8888;
    case SDL_PIXELFORMAT_BGRX8888: return SDL_PIXELFORMAT_BGRA8888;
    default: return format;
  }
}

int32_t PixelFormatOfSdl(uint32_t format) {
  // 16-bit words in the machine's order: on a little-endian machine those
  // are the "PC" layouts (the word's two bytes exchanged).
  const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
  format = WithAlphaByte(format);
  switch (format) {
    case SDL_PIXELFORMAT_RGB555: return little ? PIXFMT_RGB15PC : PIXFMT_RGB15;
    case SDL_PIXELFORMAT_BGR555: return little ? PIXFMT_BGR15PC : PIXFMT_BGR15;
    case SDL_PIXELFORMAT_RGB565: return little ? PIXFMT_RGB16PC : PIXFMT_RGB16;
    case SDL_PIXELFORMAT_BGR565: return little ? PIXFMT_BGR16PC : PIXFMT_BGR16;
    case SDL_PIXELFORMAT_RGB24: return PIXFMT_RGB24;
    case SDL_PIXELFORMAT_BGR24: return PIXFMT_BGR24;
    default: break;
  }
  // The byte-order names: the bytes in memory, whatever the machine.
  if (format == SDL_PIXELFORMAT_ARGB32) return PIXFMT_ARGB32;
  if (format == SDL_PIXELFORMAT_BGRA32) return PIXFMT_BGRA32;
  if (format == SDL_PIXELFORMAT_RGBA32) return PIXFMT_RGBA32;
  return -1;
}

uint32_t SdlFormatOfPixelFormat(int32_t format) {
  static const uint32_t candidates[] = {SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_BGR555, SDL_PIXELFORMAT_RGB565,
                                        SDL_PIXELFORMAT_BGR565, SDL_PIXELFORMAT_RGB24,  SDL_PIXELFORMAT_BGR24,
                                        SDL_PIXELFORMAT_ARGB32, SDL_PIXELFORMAT_BGRA32, SDL_PIXELFORMAT_RGBA32};
  for (uint32_t c : candidates)
    if (PixelFormatOfSdl(c) == format) return c;
  return SDL_PIXELFORMAT_UNKNOWN;
}

uint32_t ScreenTextureFormat() {
  uint32_t format = SdlFormatOfPixelFormat(ScreenPixelFormat());
  if (format == SDL_PIXELFORMAT_UNKNOWN) format = SDL_PIXELFORMAT_BGRA32;
  // The same bytes with the alpha byte unused: window surfaces have none,
  // and a texture with one is copied to them pixel by pixel, not row by row.
  switch (format) {
    case SDL_PIXELFORMAT_ARGB8888: return SDL_PIXELFORMAT_RGB888;
    case SDL_PIXELFORMAT_ABGR8888: return SDL_PIXELFORMAT_BGR888;
    case SDL_PIXELFORMAT_RGBA8888: return SDL_PIXELFORMAT_RGBX8888;
    case SDL_PIXELFORMAT_BGRA8888: return SDL_PIXELFORMAT_BGRX8888;
    default: return format;
  }
}

void TakeScreenFormat(int32_t mode, int32_t depth) {
  // Headless, nothing is shown: the pictures stay in the 32-bit format.
  const char* driver = SDL_GetCurrentVideoDriver();
  int32_t format = PIXFMT_BGRA32;
  SDL_DisplayMode m{};
  bool known = driver != nullptr && std::strcmp(driver, "dummy") != 0;
  if (known && mode >= 0) {
    int count = SDL_GetNumDisplayModes(HostScreen.displayIndex);
    std::vector<SDL_DisplayMode> list(size_t(count > 0 ? count : 0), SDL_DisplayMode{});
    for (int i = 0; i < count; i++)
      if (SDL_GetDisplayMode(HostScreen.displayIndex, i, &list[size_t(i)]) != 0) list[size_t(i)] = SDL_DisplayMode{};
    known = ModeOfDepth(list.data(), count, mode, depth, &m);
  } else if (known) {
    known = SDL_GetDesktopDisplayMode(HostScreen.displayIndex, &m) == 0;
  }
  // A format the pictures cannot be kept in is converted by SDL on the way
  // to the screen.
  if (known && PixelFormatOfSdl(m.format) >= 0) format = PixelFormatOfSdl(m.format);
  SetScreenPixelFormat(format);
}
