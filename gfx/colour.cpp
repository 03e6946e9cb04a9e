// Colour arithmetic on script colours.
#include "gfx/colour.h"

static int64_t MixChannel(uint32_t a, uint32_t b, int32_t ratio) {
  int64_t d = (int64_t)b - (int64_t)a;
  // The shift rounds a negative difference downward. Example: a = 200, b = 0, ratio 128 give
  // -25600 >> 8 = -100, so the channel becomes 100.
  return (int64_t)a + ((d * ratio) >> 8);
}

uint32_t MixColor(uint32_t a, uint32_t b, int32_t ratio) {
  int64_t r = MixChannel(a >> 16 & 0xFF, b >> 16 & 0xFF, ratio);
  int64_t g = MixChannel(a >> 8 & 0xFF, b >> 8 & 0xFF, ratio);
  int64_t bl = MixChannel(a & 0xFF, b & 0xFF, ratio);
  return (uint32_t)((uint64_t)r << 16) | (uint32_t)((uint64_t)g << 8) | (uint32_t)bl;
}
