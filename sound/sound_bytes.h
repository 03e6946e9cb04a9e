// Byte-order helpers of the sound readers.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint32_t GetBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint32_t GetBE16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline uint32_t GetLE16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }

// 16-bit samples of the given file byte order into the host's, in place.
void BigEndianSamplesToHost(uint8_t* p, size_t bytes);
void LittleEndianSamplesToHost(uint8_t* p, size_t bytes);
