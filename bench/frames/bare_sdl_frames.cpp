// The peer of the frames benchmark: a bare SDL2 program that shows a
// 640x480 picture with the looping anim's frames at its centre, 60 frames a
// second, for as many seconds as its argument says (or until a break): each frame the picture
// gets the next anim frame, the whole picture goes to a streaming texture,
// which is copied and presented, the events are taken, and the program
// sleeps until the next frame is due.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/frames/loop_frames.h"

constexpr int kWidth = 640, kHeight = 480, kRate = 60;

static void SleepUntil(const timespec& due) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
  }
}

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_frames: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                 SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                             : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "bare_sdl_frames: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint32_t> picture(size_t(kWidth) * kHeight, 0x203040);
  const int left = (kWidth - kLoopSize) / 2, top = (kHeight - kLoopSize) / 2;
  timespec due;
  clock_gettime(CLOCK_MONOTONIC, &due);
  long frames = long(seconds * kRate);
  bool quit = false;
  for (long n = 0; n < frames && !quit; n++) {
    uint32_t k = uint32_t(n % kLoopFrames);
    for (int y = 0; y < kLoopSize; y++)
      for (int x = 0; x < kLoopSize; x++)
        picture[size_t(top + y) * kWidth + size_t(left + x)] = 0xFF000000u | LoopColour(LoopPen(k, uint32_t(x), uint32_t(y)));
    SDL_UpdateTexture(texture, nullptr, picture.data(), kWidth * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_Event e;
    while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_QUIT;
    due.tv_nsec += 1000000000L / kRate;
    if (due.tv_nsec >= 1000000000L) {
      due.tv_sec++;
      due.tv_nsec -= 1000000000L;
    }
    SleepUntil(due);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
