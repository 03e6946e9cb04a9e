// The pixel layouts as compile-time types, so that every hot loop is written
// once and instantiated per layout: no format switch runs per pixel.
//
//   Pixel16<F>  2-byte formats, converted to and from the R5G6B5 working form
//   Pixel24<F>  3-byte formats: byte offsets of red, green and blue
//   Pixel32<F>  4-byte formats: byte offsets of red, green, blue and alpha
//
// The Dispatch helpers choose the instantiation once per call.
#pragma once

#include <cstdint>

#include "gfx/bytes.h"
#include "gfx/pixel_format.h"

template <int F>
struct Pixel16 {
  static constexpr int format = F;
  static constexpr bool swapped = F == PIXFMT_RGB15PC || F == PIXFMT_BGR15PC ||
                                  F == PIXFMT_RGB16PC || F == PIXFMT_BGR16PC;
  static constexpr bool bgr = F == PIXFMT_BGR15 || F == PIXFMT_BGR15PC ||
                              F == PIXFMT_BGR16 || F == PIXFMT_BGR16PC;
  static constexpr bool fifteen = F <= PIXFMT_BGR15PC;

  static uint32_t LoadWord(const uint8_t* p) { return swapped ? LoadLE16(p) : LoadBE16(p); }
  static void StoreWord(uint8_t* p, uint32_t w) {
    if (swapped) StoreLE16(p, w); else StoreBE16(p, w);
  }
  // Stored word (already in host order) to R5G6B5 and back.
  static uint32_t ToR565(uint32_t w) {
    uint32_t hi, g, lo;
    if (fifteen) { hi = w >> 10 & 31; g = (w >> 5 & 31) << 1; lo = w & 31; }
    else { hi = w >> 11 & 31; g = w >> 5 & 63; lo = w & 31; }
    return bgr ? lo << 11 | g << 5 | hi : hi << 11 | g << 5 | lo;
  }
  static uint32_t FromR565(uint32_t v) {
    uint32_t r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
    uint32_t hi = bgr ? b : r, lo = bgr ? r : b;
    if (fifteen) return hi << 10 | (g >> 1) << 5 | lo;
    return hi << 11 | g << 5 | lo;
  }
  static uint32_t Read565(const uint8_t* p) { return ToR565(LoadWord(p)); }
  static void Write565(uint8_t* p, uint32_t v) { StoreWord(p, FromR565(v)); }
};

template <int F>
struct Pixel24 {
  static constexpr int format = F;
  static constexpr int R = F == PIXFMT_RGB24 ? 0 : 2;
  static constexpr int G = 1;
  static constexpr int B = F == PIXFMT_RGB24 ? 2 : 0;
};

template <int F>
struct Pixel32 {
  static constexpr int format = F;
  static constexpr int R = F == PIXFMT_BGRA32 ? 2 : F == PIXFMT_RGBA32 ? 0 : 1;
  static constexpr int G = F == PIXFMT_ARGB32 ? 2 : 1;
  static constexpr int B = F == PIXFMT_BGRA32 ? 0 : F == PIXFMT_RGBA32 ? 2 : 3;
  static constexpr int A = F == PIXFMT_ARGB32 ? 0 : 3;
};

// 16-bit members take any 2-byte format; an unknown one is used as RGB16.
template <typename Fn>
inline void Dispatch16(int32_t format, Fn&& fn) {
  switch (format) {
    case PIXFMT_RGB15: fn(Pixel16<PIXFMT_RGB15>{}); break;
    case PIXFMT_BGR15: fn(Pixel16<PIXFMT_BGR15>{}); break;
    case PIXFMT_RGB15PC: fn(Pixel16<PIXFMT_RGB15PC>{}); break;
    case PIXFMT_BGR15PC: fn(Pixel16<PIXFMT_BGR15PC>{}); break;
    case PIXFMT_BGR16: fn(Pixel16<PIXFMT_BGR16>{}); break;
    case PIXFMT_RGB16PC: fn(Pixel16<PIXFMT_RGB16PC>{}); break;
    case PIXFMT_BGR16PC: fn(Pixel16<PIXFMT_BGR16PC>{}); break;
    default: fn(Pixel16<PIXFMT_RGB16>{}); break;
  }
}

// 24-bit members: format 8 is RGB, every other 3-byte format is taken as BGR.
template <typename Fn>
inline void Dispatch24(int32_t format, Fn&& fn) {
  if (format == PIXFMT_RGB24) fn(Pixel24<PIXFMT_RGB24>{});
  else fn(Pixel24<PIXFMT_BGR24>{});
}

// 32-bit members: formats 11 and 12 by their layouts, any other as ARGB32.
template <typename Fn>
inline void Dispatch32(int32_t format, Fn&& fn) {
  if (format == PIXFMT_BGRA32) fn(Pixel32<PIXFMT_BGRA32>{});
  else if (format == PIXFMT_RGBA32) fn(Pixel32<PIXFMT_RGBA32>{});
  else fn(Pixel32<PIXFMT_ARGB32>{});
}

// Moves v toward t by w/256, w in 0..256: v + ((t - v) * w >> 8) with a signed
// difference and an arithmetic shift, written so that it needs no signed
// arithmetic (d * (256 - w) + t * w is never negative and fits 16 bits).
inline uint32_t MoveToward(uint32_t v, uint32_t t, uint32_t w) {
  return (v * (256 - w) + t * w) >> 8;
}

// Fields of an R5G6B5 value.
inline uint32_t Red565(uint32_t v) { return v >> 11 & 31; }
inline uint32_t Green565(uint32_t v) { return v >> 5 & 63; }
inline uint32_t Blue565(uint32_t v) { return v & 31; }
inline uint32_t Pack565(uint32_t r, uint32_t g, uint32_t b) { return r << 11 | g << 5 | b; }

// A level from a caller, limited to 0..255 so that no channel leaves its range.
inline uint32_t ClampLevel(int32_t level) {
  return level < 0 ? 0u : level > 255 ? 255u : (uint32_t)level;
}
