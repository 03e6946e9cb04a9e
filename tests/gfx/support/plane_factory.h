// Random masks and alpha planes for the geometry and transition tests, and
// the bytes of one pixel as the reference codec writes it.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/bitmap.h"
#include "tests/gfx/support/reference_codec.h"

// A 1-bit mask (rows in whole 16-bit words) with random bits; about one bit
// in `clearEvery` clear.
zvPlane* RandomMask(int32_t width, int32_t height, uint64_t seed, int clearEvery = 3);
// An 8-bit plane of random bytes with some 0 and 255 among them.
zvPlane* RandomAlpha(int32_t width, int32_t height, uint64_t seed);
// The stored bytes of a colour in a format (alpha kept for 32-bit formats).
std::vector<uint8_t> EncodedPixel(int32_t format, RefColour c);
// Mask bit and plane byte reads for expectations.
bool MaskBitAt(const zvPlane* mask, int32_t x, int32_t y);
uint8_t PlaneByteAt(const zvPlane* plane, int32_t x, int32_t y);
