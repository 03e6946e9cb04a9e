// A picture loaded by LoadPictureDT (no palette override, colour or key),
// copied into vectors for the picture tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/support/netpbm.h"

struct LoadedArgbPicture {
  int32_t rc = -1, width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB
  std::vector<uint8_t> alpha;    // empty unless an alpha plane came
};

LoadedArgbPicture LoadArgbPicture(const std::string& path, int32_t loadAlpha);

// How a loaded picture differs from a reference: pixels that differ (with
// alpha, the alpha plane too; without, the reference's alpha is ignored), a
// different size counting as -1, and the first few differences in words.
struct PictureDifferences {
  int32_t count = 0;
  std::string first;
};
PictureDifferences ComparePictures(const LoadedArgbPicture& got, const PnmImage& expected, bool alpha);

// The raw bytes of a file (empty when it cannot be read).
std::vector<uint8_t> ReadFileBytes(const std::string& path);
