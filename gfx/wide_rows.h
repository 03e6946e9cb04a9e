// Row loops on wide vectors (AVX2, AVX-512), chosen by CpuLevel(). Each does
// the whole groups of its row from the first pixel and returns how many
// pixels it did (0 when the processor lacks the vectors); the caller's own
// loop does the rest. They give exactly the pixels of the plain loops.
#pragma once

#include <cstdint>

// 4-byte pixels drawn through 8-bit alpha (the alpha byte at byte offset
// alphaByte): weight 0 keeps the destination, 255 takes the source word,
// others move each byte toward the source and clear the alpha byte.
int32_t AlphaRow32Wide(int32_t alphaByte, const uint8_t* s, uint8_t* d, const uint8_t* alpha, int32_t n);
