// Pictures out: ARGB arrays written as PNG files with libpng.
#pragma once

#include <cstdint>

// Writes width x height ARGB words (bytes A, R, G, B) as an 8-bit RGBA PNG
// when alpha is non-zero, RGB otherwise. The file is written beside its
// target under a name of its own, flushed to the disk and renamed over the
// target only when whole; on failure no file is left behind and an existing
// target stays as it was. 0, 1025 (libpng cannot be set up; ErrorArgText
// "libpng") or 1052 (the file cannot be written; ErrorArgText the name).
int32_t SavePNGAlpha(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t alpha);
