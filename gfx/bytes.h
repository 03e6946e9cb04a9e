// Byte helpers: the pixel words of the pixel engine are stored in a fixed
// byte order whatever the host is, so every load and store goes through here.
#pragma once

#include <cstdint>

inline uint32_t LoadBE16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }
inline uint32_t LoadLE16(const uint8_t* p) { return (uint32_t)p[1] << 8 | p[0]; }
inline uint32_t LoadBE24(const uint8_t* p) { return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; }
inline uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

inline void StoreBE16(uint8_t* p, uint32_t v) { p[0] = (uint8_t)(v >> 8); p[1] = (uint8_t)v; }
inline void StoreLE16(uint8_t* p, uint32_t v) { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); }
inline void StoreBE24(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 16); p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)v;
}
inline void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24); p[1] = (uint8_t)(v >> 16); p[2] = (uint8_t)(v >> 8); p[3] = (uint8_t)v;
}

inline uint32_t Swap16(uint32_t v) { return (v & 0xFF) << 8 | (v >> 8 & 0xFF); }

// A pixel value of 2, 3 or 4 bytes, read as one big-endian number (first byte highest).
inline uint32_t LoadPixelValue(const uint8_t* p, int32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 2: return LoadBE16(p);
    case 3: return LoadBE24(p);
    case 4: return LoadBE32(p);
    default: return 0;
  }
}

inline void StorePixelValue(uint8_t* p, int32_t bytesPerPixel, uint32_t v) {
  switch (bytesPerPixel) {
    case 2: StoreBE16(p, v); break;
    case 3: StoreBE24(p, v); break;
    case 4: StoreBE32(p, v); break;
    default: break;
  }
}

// n copies of one pixel value: the first stored, the rest doubled by copies.
void FillPixelRow(uint8_t* row, int32_t bytesPerPixel, uint32_t value, int32_t n);
