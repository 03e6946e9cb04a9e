// Outline font tag files (name.otag beside name.font): 32-bit big-endian
// (tag, data) pairs ended by tag 0. The first pair is the file identifier
// with the file's size; tags with bit 0x8000 carry an offset from the start
// of the file (to a string or table inside it).
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  ZV_OT_INDIRECT = 0x8000,
  ZV_OT_FILE_IDENT = 0x80001001,
  ZV_OT_ENGINE = 0x80009002,
  ZV_OT_FAMILY = 0x80009003,
  ZV_OT_Y_SIZE_FACTOR = 0x80001011,
  ZV_OT_SPACE_WIDTH = 0x80002012,
  ZV_OT_FONT_FILE = 0x80009101,  // engine-specific: the outline file's path
  ZV_OT_DEFAULT_FACTOR = 0x08150815
};

struct zvOtagInfo {
  const char* engine;    // engine name (inside the tag file), never null when valid
  const char* family;    // family name, or null
  const char* fontFile;  // the outline file's path, or null
  int32_t spaceWidth;
  uint32_t sizeFactor;   // numerator << 16 | denominator, never 0 in either half
};

// Checks and reads a tag file held in memory: 0, or 1064 when the identifier
// or size is wrong, the list has no end inside the file, an offset tag points
// outside it, a string has no end, or the engine name is missing.
int ParseOtagFile(const uint8_t* data, size_t size, zvOtagInfo* out);
