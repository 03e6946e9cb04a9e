// The .font contents file: a 16-bit identifier, a 16-bit entry count and
// 260-byte entries, each naming a font file (relative to the directory of
// the contents file) with its height, style and flags.
//   0x0F00: name[256], ySize, style, flags
//   0x0F02: name[254] (tags at its end), tagCount, ySize, style, flags
//   0x0F03: an outline font; its description is the .otag file beside it.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  ZV_FONT_CONTENTS_ID = 0x0F00,
  ZV_FONT_CONTENTS_TAGGED_ID = 0x0F02,
  ZV_FONT_CONTENTS_OUTLINE_ID = 0x0F03,
  ZV_FONT_CONTENTS_ENTRY_SIZE = 260
};

struct zvFontContentsEntry {
  char fileName[256];
  int32_t ySize;
  uint8_t style, flags;
};

// The entry of the contents file (size bytes) whose height is nearest to
// ySize (an exact height first, then the nearest smaller one, then the
// nearest larger one). 0, or 1064 when the file is damaged, an outline
// contents file or without entries.
int ChooseFontContentsEntry(const uint8_t* data, size_t size, int32_t ySize, zvFontContentsEntry* out);
