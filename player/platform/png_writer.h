// A small PNG writer for the display dump: 8-bit RGB from any pixel bitmap,
// written to a file beside the target and renamed over it when whole.
#pragma once

#include "gfx/bitmap.h"

// 0, or -1 when the file cannot be written (the target then stays as it was).
int WriteBitmapPng(const zvBitmap* bitmap, const char* path);
