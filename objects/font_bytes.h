// Reading a font's files whole into memory, with a size limit.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int64_t { ZV_FONT_FILE_MAX = 64 << 20 };

struct zvFontBytes {
  uint8_t* data;  // malloc'd; null when empty
  size_t size;
};

// True when path names a regular file (or a view) that can be opened to read.
bool FontFileExists(const char* path);
// Reads the whole file. 0, 1064 (missing, unreadable, larger than maxSize)
// or 1000. out is empty on failure.
int ReadFontBytes(const char* path, int64_t maxSize, zvFontBytes* out);
void FreeFontBytes(zvFontBytes* bytes);
