// Pens to ARGB words: plain palette look-up, HAM6 and HAM8.
#include "gfx/pixel_convert.h"

#include <cstddef>

#include "gfx/bytes.h"

// HAM6 base colours: four bits per channel, the nibble repeated.
static uint32_t Reduce4(uint32_t c) { return (c & 0xF0F0F0) | (c >> 4 & 0x0F0F0F); }

// The top two pen bits choose the action: 0 loads palette entry p & 0x3F, 1 sets blue's top six
// bits, 2 sets red's and 3 sets green's, and the low two bits of that channel are kept. Pen 0x85
// sets red's top six bits to 0x14.
static void Ham8Row(const uint8_t* pens, uint8_t* out, const uint32_t* palette, int32_t width) {
  // Every row starts from palette entry 0, and nothing carries over from the row above.
  uint32_t c = palette[0];
  for (int32_t x = 0; x < width; x++) {
    uint32_t p = pens[x], v = (p & 0x3F) << 2;
    switch (p >> 6) {
      case 0: c = palette[p & 0x3F]; break;
      case 1: c = (c & ~0xFCu) | v; break;
      case 2: c = (c & ~0xFC0000u) | v << 16; break;
      default: c = (c & ~0xFC00u) | v << 8; break;
    }
    StoreBE32(out + 4 * (size_t)x, c);
  }
}

static void Ham6Row(const uint8_t* pens, uint8_t* out, const uint32_t* palette, int32_t width) {
  uint32_t c = Reduce4(palette[0]);
  for (int32_t x = 0; x < width; x++) {
    // Bits 4 and 5 choose the action; the nibble is repeated to fill the channel, so 0xA becomes
    // 0xAA. Bits 6 and 7 are ignored.
    uint32_t p = pens[x], v = (p & 0xF) * 0x11;
    switch (p >> 4 & 3) {
      case 0: c = Reduce4(palette[p & 0xF]); break;
      case 1: c = (c & ~0xFFu) | v; break;
      case 2: c = (c & ~0xFF0000u) | v << 16; break;
      default: c = (c & ~0xFF00u) | v << 8; break;
    }
    StoreBE32(out + 4 * (size_t)x, c);
  }
}

void PaletteToARGB(const uint8_t* chunky, uint8_t* argb, const uint32_t* palette, int32_t width,
                   int32_t height, int32_t chunkyBytesPerRow, int32_t ham) {
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* pens = chunky + (size_t)y * (size_t)chunkyBytesPerRow;
    // Output rows are packed at width * 4 bytes, and each word is stored big-endian; any ham other
    // than 6 or 8 is a plain look-up, where a pen can index up to entry 255.
    uint8_t* out = argb + (size_t)y * (size_t)width * 4;
    if (ham == 8) Ham8Row(pens, out, palette, width);
    else if (ham == 6) Ham6Row(pens, out, palette, width);
    else for (int32_t x = 0; x < width; x++) StoreBE32(out + 4 * (size_t)x, palette[pens[x]]);
  }
}
