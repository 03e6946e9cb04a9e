// Pictures out: a bitmap with its mask or alpha channel saved as a 24-bit
// BMP file of our own making or as a PNG file.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

// The BMP row length: width x 3 bytes padded to a multiple of 4.
inline int64_t BMPRowBytes(int64_t width) { return (width * 3 + 3) & ~(int64_t)3; }

// Format 0 BMP (no alpha written), 1 PNG (alpha when an alpha plane is
// given). Where the mask bit is clear the pixel becomes the transparent
// colour; where alpha is 0 the colour's RGB with alpha 0. The file is
// written beside its target and renamed over it only when whole. 0, 1000,
// 1025, 1052 (ErrorArgText the name) or 1055 (format).
int32_t SaveImageFile(int32_t format, const zvBitmap* bitmap, int32_t width, int32_t height, const char* name,
                      const zvPlane* mask, uint32_t transparentColour, const zvPlane* alpha);
// The BMP writer alone, from an ARGB array (bytes A, R, G, B).
int32_t SaveBMPFile(const char* name, const uint8_t* argb, int32_t width, int32_t height);
