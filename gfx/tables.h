// The shared lookup tables of the graphics engine: sine and cosine of every
// whole degree times 1024, and 16 times the square root of 0..255.
#pragma once

#include <cstdint>

extern const int32_t SineTable[360];
extern const int32_t CosineTable[360];
extern const int32_t SqrtTable[256];

// floor(sqrt(n)) for n >= 0; -1 for negative n.
int32_t IntSqrt(int32_t n);
