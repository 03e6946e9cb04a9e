// Byte order of 16-bit samples.
#include "sound/sound_bytes.h"

#include <bit>
#include <cstring>

// Each pair of bytes is swapped in place; an odd last byte is left as it is.
static void SwapWords(uint8_t* p, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    uint16_t w;
    std::memcpy(&w, p + i, 2);
    w = __builtin_bswap16(w);
    std::memcpy(p + i, &w, 2);
  }
}

void BigEndianSamplesToHost(uint8_t* p, size_t bytes) {
  // Big-endian bytes 12 34 become 34 12 on a little-endian host; on a big-endian host the call
  // does nothing.
  if constexpr (std::endian::native == std::endian::little) SwapWords(p, bytes);
}

void LittleEndianSamplesToHost(uint8_t* p, size_t bytes) {
  if constexpr (std::endian::native == std::endian::big) SwapWords(p, bytes);
}
