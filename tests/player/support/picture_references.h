// Pictures as the player's loader gives them, and the same files as
// independent decoders read them: ImageMagick's convert and Pillow (through
// Debian's python3), both to a PAM read back with ReadPnm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/support/netpbm.h"

struct LoadedPicture {
  int32_t rc = -1, width = 0, height = 0, key = -2;
  std::vector<uint32_t> pixels, palette, alpha;
  bool hasAlphaPlane = false, hasPalette = false;
};

// LoadPictureDT's result, its arrays copied out and freed.
LoadedPicture LoadPictureFile(const std::string& path, int32_t colour = -1, int32_t makeKey = 0,
                              const uint32_t* paletteOverride = nullptr, int32_t loadAlpha = 0);

// `convert path -depth 8 pam:-` (the pictures compared are of 8-bit
// samples); false when convert fails.
bool ImageMagickReads(const std::string& path, PnmImage* image);
// Pillow's Image.open(path).convert("RGBA"); false when Pillow fails.
bool PillowReads(const std::string& path, PnmImage* image);
