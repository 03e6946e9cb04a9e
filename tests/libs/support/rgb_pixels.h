// Pixels of a bitmap of any format as 0xRRGGBB, for the tests that build
// pictures and read them back.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

void SetPixel(zvBitmap* bm, int32_t x, int32_t y, uint32_t colour);
uint32_t PixelOf(const zvBitmap* bm, int32_t x, int32_t y);
