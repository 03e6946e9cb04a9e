// Rows of pixels to and from ARGB words (bytes A, R, G, B), per format.
#pragma once

#include <cstdint>

// n pixels of the given format to ARGB. 32-bit pixels keep their alpha byte
// when keepAlpha is set; every other alpha byte is 0.
void PixelsToARGBRow(const uint8_t* pixels, int32_t format, uint8_t* argb, int32_t n, bool keepAlpha);
// n ARGB words to pixels of the given format; 32-bit pixels take the alpha byte.
void ARGBRowToPixels(const uint8_t* argb, uint8_t* pixels, int32_t format, int32_t n);
