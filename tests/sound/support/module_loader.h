// A module player over a written module, freed with it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "module_writer.h"
#include "sound/module_player.h"

// The image is held next to the player and copying is deleted, so one object owns both and frees
// the player exactly once.
struct LoadedModule {
  std::vector<uint8_t> image;
  zvModulePlayer* player = nullptr;

  explicit LoadedModule(const TestModule& m, int32_t rate = 48000) : LoadedModule(WriteModule(m), rate) {}
  LoadedModule(std::vector<uint8_t> bytes, int32_t rate) : image(std::move(bytes)) {
    // A first call with no player returns the byte size the player needs. A size of zero or less
    // leaves player null.
    int64_t size = InitModulePlayer(nullptr, image.data(), int64_t(image.size()), rate);
    if (size <= 0) return;
    // The block is zeroed by calloc before the second call fills it in over the same image bytes
    // and rate.
    player = static_cast<zvModulePlayer*>(std::calloc(1, size_t(size)));
    InitModulePlayer(player, image.data(), int64_t(image.size()), rate);
  }
  ~LoadedModule() { std::free(player); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  std::vector<int16_t> Render(int32_t frames) {
    // There are two int16 values per frame, for interleaved left and right, so 48000 frames give
    // 96000 values.
    std::vector<int16_t> out(size_t(frames) * 2);
    RenderModuleFrames(player, out.data(), frames);
    return out;
  }
};
