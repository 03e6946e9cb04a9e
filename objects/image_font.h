// Colour fonts: the multicolour glyph sheet becomes a screen-format bitmap
// and a 1-bit mask of the pixels that are not the key colour.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

struct zvTextFont;

// The key colour of palette entry 0: sheet pixels of pen 0 are transparent.
enum : uint32_t { ZV_IMAGE_FONT_KEY = 0xEEE6D2 };

// The 256-entry palette of a colour font: entry 0 the key colour, entries
// 1..count-1 the font's 0x0RGB colours widened to 0xRRGGBB.
void ImageFontPalette(const zvTextFont* font, uint32_t palette[256]);
// The sheet (Modulo x 8 by YSize pixels) as a screen bitmap and its mask.
// 0 or 1000, with nothing allocated on failure.
int MakeImageFontSheet(const zvTextFont* font, zvBitmap** bitmap, zvPlane** mask);
