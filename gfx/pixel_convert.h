// Pen numbers to ARGB words (with HAM6 and HAM8) and colour keys to masks.
#pragma once

#include <cstdint>

// 8-bit pens (rows of chunkyBytesPerRow) to ARGB words (bytes A, R, G, B;
// rows of width words). The palette has 256 0xRRGGBB entries whose top byte
// passes into the output. HAM code 6 or 8 decodes hold-and-modify rows, each
// starting from palette entry 0; any other code looks every pen up.
void PaletteToARGB(const uint8_t* chunky, uint8_t* argb, const uint32_t* palette, int32_t width,
                   int32_t height, int32_t chunkyBytesPerRow, int32_t ham);

// A 1-bit mask over width x height pixels (rows of maskBytesPerRow bytes,
// leftmost pixel in the top bit): clear where the pixel equals the key, set
// elsewhere. The 32-bit member compares the whole big-endian word (alpha byte
// included), the 24-bit member b0<<16 | b1<<8 | b2, the 16-bit member the
// big-endian word against the key's low 16 bits. Bits past the width in the
// last byte of a row are cleared; bytes past it are left alone.
void ColorKeyToMask32(const uint8_t* pixels, uint8_t* mask, int32_t width, int32_t height,
                      int32_t maskBytesPerRow, uint32_t key, int32_t rowPixels);
void ColorKeyToMask24(const uint8_t* pixels, uint8_t* mask, int32_t width, int32_t height,
                      int32_t maskBytesPerRow, uint32_t key, int32_t rowPixels);
void ColorKeyToMask16(const uint8_t* pixels, uint8_t* mask, int32_t width, int32_t height,
                      int32_t maskBytesPerRow, uint32_t key, int32_t rowPixels);
