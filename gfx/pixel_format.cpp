// Pixel formats: the format table, ColorToPixel and the any-format pixel access.
#include "gfx/pixel_format.h"

#include "gfx/bytes.h"

// Relies on the enum order: 0 to 7 are two bytes, 8 and 9 three, 10 to 12 four; anything else
// gives 0, which the any-format functions treat as unknown.
int32_t PixelFormatBytes(int32_t format) {
  if (format >= PIXFMT_RGB15 && format <= PIXFMT_BGR16PC) return 2;
  if (format == PIXFMT_RGB24 || format == PIXFMT_BGR24) return 3;
  if (format >= PIXFMT_ARGB32 && format <= PIXFMT_RGBA32) return 4;
  return 0;
}

int32_t PixelFormatDepth(int32_t format) {
  if (format >= PIXFMT_RGB15 && format <= PIXFMT_BGR15PC) return 15;
  if (format >= PIXFMT_RGB16 && format <= PIXFMT_BGR16PC) return 16;
  if (format == PIXFMT_RGB24 || format == PIXFMT_BGR24) return 24;
  if (format >= PIXFMT_ARGB32 && format <= PIXFMT_RGBA32) return 32;
  return 0;
}

// Channels keep only their top bits; for example, 0xFF8040 in RGB16 gives r 31, g 32, b 8, so
// 0xF800 | 0x400 | 8 = 0xFC08.
uint32_t ColorToPixel(uint32_t colour, int32_t format) {
  uint32_t r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
  switch (format) {
    case PIXFMT_RGB15: return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case PIXFMT_BGR15: return (b >> 3) << 10 | (g >> 3) << 5 | r >> 3;
    // The PC variants build the plain word and then exchange its two bytes.
    case PIXFMT_RGB15PC: return Swap16((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    case PIXFMT_BGR15PC: return Swap16((b >> 3) << 10 | (g >> 3) << 5 | r >> 3);
    case PIXFMT_RGB16: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case PIXFMT_BGR16: return (b >> 3) << 11 | (g >> 2) << 5 | r >> 3;
    case PIXFMT_RGB16PC: return Swap16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    case PIXFMT_BGR16PC: return Swap16((b >> 3) << 11 | (g >> 2) << 5 | r >> 3);
    case PIXFMT_RGB24: return r << 16 | g << 8 | b;
    case PIXFMT_BGR24: return b << 16 | g << 8 | r;
    // ARGB32 leaves bits 24 to 31 at 0; BGRA32 and RGBA32 leave the low byte, their alpha, at 0.
    case PIXFMT_ARGB32: return r << 16 | g << 8 | b;
    case PIXFMT_BGRA32: return b << 24 | g << 16 | r << 8;
    case PIXFMT_RGBA32: return r << 24 | g << 16 | b << 8;
    default: return 0;
  }
}

uint32_t PixelToColor(uint32_t p, int32_t format) {
  uint32_t r, g, b;
  switch (format) {
    case PIXFMT_RGB15PC: case PIXFMT_BGR15PC: case PIXFMT_RGB16PC: case PIXFMT_BGR16PC:
      // Each PC format is numbered two above its plain partner, so swapping the word back and
      // decoding as format - 2 handles it; for example, 6 becomes RGB16 (4).
      return PixelToColor(Swap16(p), format - 2);
    // Each field is moved to the top of its channel with low bits 0, so 31 becomes 0xF8, the same
    // bits RealColor keeps.
    case PIXFMT_RGB15: r = p >> 10 & 31; g = p >> 5 & 31; b = p & 31; return r << 19 | g << 11 | b << 3;
    case PIXFMT_BGR15: b = p >> 10 & 31; g = p >> 5 & 31; r = p & 31; return r << 19 | g << 11 | b << 3;
    case PIXFMT_RGB16: r = p >> 11 & 31; g = p >> 5 & 63; b = p & 31; return r << 19 | g << 10 | b << 3;
    case PIXFMT_BGR16: b = p >> 11 & 31; g = p >> 5 & 63; r = p & 31; return r << 19 | g << 10 | b << 3;
    case PIXFMT_RGB24: case PIXFMT_ARGB32: return p & 0xFFFFFF;
    case PIXFMT_BGR24: return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    // Stored bytes B, G, R, A read big-endian: bits 8 to 15 move up to red, bits 16 to 23 down to
    // green, and the top byte becomes blue.
    case PIXFMT_BGRA32: return (p << 8 & 0xFF0000) | (p >> 8 & 0xFF00) | p >> 24;
    case PIXFMT_RGBA32: return p >> 8;
    default: return 0;
  }
}

void ReadPixelAny(const uint8_t* pixel, int32_t format, uint8_t rgb[3]) {
  int32_t bytes = PixelFormatBytes(format);
  // An unknown format loads nothing and reads as black.
  uint32_t c = bytes ? PixelToColor(LoadPixelValue(pixel, bytes), format) : 0;
  rgb[0] = (uint8_t)(c >> 16);
  rgb[1] = (uint8_t)(c >> 8);
  rgb[2] = (uint8_t)c;
}

void WritePixelAny(uint8_t* pixel, int32_t format, const uint8_t rgb[3]) {
  int32_t bytes = PixelFormatBytes(format);
  if (bytes == 0) return;
  uint32_t c = (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
  StorePixelValue(pixel, bytes, ColorToPixel(c, format));
}

// The masks match what the 15- and 16-bit conversions keep; for example, 0xFFFFFF at depth 16
// gives 0xF8FCF8.
uint32_t RealColor(uint32_t colour, int32_t depth) {
  if (depth == 15) return colour & 0xF8F8F8;
  if (depth == 16) return colour & 0xF8FCF8;
  return colour;
}
