// Which renderer draws the window where OpenGL is Mesa's rasterizer on the
// processor (no GPU: virtual machines, remote desktops, Xvfb). It draws the
// picture's rectangle with a pool of threads that wakes several times a
// frame; SDL's software renderer copies the picture once and hands it to
// the display server. Measured presenting whole frames from 640x480 up to
// 3840x2160: under half of llvmpipe's wall time and a fifth of its CPU
// time, and one or two wake-ups a frame instead of 45 on 8 cores.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/display/host_view.h"

static bool UserChose() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const char* threads = std::getenv("LP_NUM_THREADS");
  return (driver != nullptr && *driver != '\0') || (threads != nullptr && *threads != '\0');
}

bool RasterizedOnProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  // The renderer's context is current once it is made.
  typedef const unsigned char* (*GetString)(unsigned int);
  enum { ZV_GL_RENDERER = 0x1F01 };
  GetString getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char* name = getString != nullptr ? reinterpret_cast<const char*>(getString(ZV_GL_RENDERER)) : nullptr;
  if (name == nullptr) return false;
  for (const char* kind : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (std::strstr(name, kind) != nullptr) return true;
  return false;
}

// Once put aside, the windows made later (mode switches) do without it:
// making and dropping it costs 10-20 ms each time.
static bool PutAside = false;

bool PutRendererAside(SDL_Renderer* renderer) {
  if (!UserChose() && RasterizedOnProcessor(renderer)) PutAside = true;
  return PutAside;
}

bool RendererPutAside() { return PutAside; }
