// Rows of 1-bit pixels (leftmost pixel in the top bit of a byte): reading up
// to 32 bits from any bit offset and ORing them into a plane row.
#pragma once

#include <cstdint>

// count (1..32) bits of a row from a bit offset, MSB-aligned; bytes at or
// past rowBytes read as 0.
inline uint32_t ReadRowBits(const uint8_t* row, uint32_t offset, uint32_t count, uint32_t rowBytes) {
  uint32_t byte = offset >> 3, shift = offset & 7;
  uint32_t need = (shift + count + 7) >> 3;
  uint64_t v = 0;
  for (uint32_t i = 0; i < need; i++) v = v << 8 | (byte + i < rowBytes ? row[byte + i] : 0);
  v <<= 8 * (8 - need) + shift;
  return (uint32_t)(v >> 32) & (count >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> count));
}

// ORs the top count (1..32) bits of bits into a row at pixel x.
inline void OrRowBits(uint8_t* row, int32_t x, uint32_t bits, uint32_t count) {
  uint32_t shift = (uint32_t)x & 7;
  uint64_t v = (uint64_t)bits << (32 - shift);
  uint8_t* p = row + (x >> 3);
  uint32_t bytes = (shift + count + 7) >> 3;
  for (uint32_t i = 0; i < bytes; i++) p[i] |= (uint8_t)(v >> (56 - 8 * i));
}

// ORs w x h bits, read from (srcBit, row 0) of a source with srcModulo bytes
// per row, into a 1-bit plane at (dx, dy). The caller has clipped.
inline void OrBitRect(const uint8_t* src, uint32_t srcModulo, uint32_t srcBit, uint8_t* dst,
                      int32_t dstModulo, int32_t dx, int32_t dy, int32_t w, int32_t h) {
  for (int32_t done = 0; done < w; done += 32) {
    uint32_t n = (uint32_t)(w - done < 32 ? w - done : 32);
    for (int32_t row = 0; row < h; row++) {
      uint32_t bits = ReadRowBits(src + (int64_t)row * srcModulo, srcBit + (uint32_t)done, n, srcModulo);
      if (bits) OrRowBits(dst + (int64_t)(dy + row) * dstModulo, dx + done, bits, n);
    }
  }
}
