// Searching bytes in bytes, as FindStr and ReplaceStr search.
#pragma once

#include <cstddef>
#include <cstdint>

// Position of the first occurrence of sub in text at or after from, or -1
// (also for an empty text or sub). Without caseSensitive the bytes compare
// after lower-case conversion.
int64_t FindBytes(const char* text, size_t length, const char* sub, size_t subLength, size_t from,
                  bool caseSensitive);
