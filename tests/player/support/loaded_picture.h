// A picture loaded by LoadPictureDT (no palette override, colour or key),
// copied into vectors for the picture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoadedPicture {
  int32_t rc = -1, width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB
  std::vector<uint8_t> alpha;    // empty unless an alpha plane came
};

LoadedPicture LoadPictureFile(const std::string& path, int32_t loadAlpha);

// The raw bytes of a file (empty when it cannot be read).
std::vector<uint8_t> ReadFileBytes(const std::string& path);
