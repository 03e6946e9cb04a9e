// Opening a bitmap or colour font from its .font contents file: the entry
// for the height asked for (or the nearest one) names the font file, which
// lies relative to the contents file's drawer.
#pragma once

#include <cstdint>

struct zvTextFont;

// 0, 1000 or 1064 (damaged or missing files). The font may have another
// height than ySize when the contents file has none of that height.
int OpenDiskFont(const char* contentsPath, int32_t ySize, zvTextFont** out);
