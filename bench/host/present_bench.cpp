// Presenting a 1920x1080 display: our bitmap to the window through the
// display host, and the same pixels through SDL_UpdateTexture,
// SDL_RenderCopy and SDL_RenderPresent done bare, in one run. SDL's offscreen
// video driver unless SDL_VIDEODRIVER says otherwise (x11 under Xvfb): the
// player paints nothing into a window of the dummy driver, which shows none.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/raster.h"
#include "platform/display/display_host.h"
#include "player/player_state.h"

enum { kWidth = 1920, kHeight = 1080 };

static void BM_HostPresent(benchmark::State& state) {
  static zvPlayerState player{};
  player.windowed = 1;
  player.displayX = 0;
  player.displayY = 0;
  if (OpenDisplayHost(&player, kWidth, kHeight, 0x204060, nullptr) != 0) {
    state.SkipWithError("no display host");
    return;
  }
  uint32_t colour = 0;
  for (auto _ : state) {
    // One pixel drawn into the window view makes the next presentation due.
    FillRectRGB(nullptr, 0, 0, 1, 1, colour++);
    PresentDisplay(0);
  }
  state.SetLabel("display host");
  CloseDisplayHost();
}
BENCHMARK(BM_HostPresent)->Unit(benchmark::kMicrosecond);

static void BM_BareSdlPresent(benchmark::State& state) {
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
               : nullptr;
  if (texture == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
  uint8_t value = 0;
  for (auto _ : state) {
    pixels[0] = value++;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  state.SetLabel("bare SDL");
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}
BENCHMARK(BM_BareSdlPresent)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (OpenHostScreen() != 0) {
    std::fprintf(stderr, "no video: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("video driver: %s\n", SDL_GetCurrentVideoDriver());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
