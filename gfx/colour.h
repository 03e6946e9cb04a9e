// Colour arithmetic on script colours (0xRRGGBB).
#pragma once

#include <cstdint>

// Each channel a + ((b - a) * ratio >> 8), the difference signed and the shift
// arithmetic; the three results are put together as R<<16 | G<<8 | B without
// masking. Ratio 0 gives a; ratio 255 stops one step short of b.
uint32_t MixColor(uint32_t a, uint32_t b, int32_t ratio);
