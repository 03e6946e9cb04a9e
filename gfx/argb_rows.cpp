// Row conversions between the PixelFormats and ARGB words.
#include "gfx/argb_rows.h"

#include <bit>
#include <cstring>

#include "gfx/pixel_traits.h"

template <typename P>
static void Row16ToARGB(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; i++, s += 2, d += 4) {
    uint32_t v = P::Read565(s);
    d[0] = 0;
    d[1] = (uint8_t)(Red565(v) << 3);
    d[2] = (uint8_t)(Green565(v) << 2);
    d[3] = (uint8_t)(Blue565(v) << 3);
  }
}

template <typename P>
static void ARGBToRow16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; i++, s += 4, d += 2)
    P::Write565(d, Pack565((uint32_t)s[1] >> 3, (uint32_t)s[2] >> 2, (uint32_t)s[3] >> 3));
}

template <typename P>
static void Row24ToARGB(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; i++, s += 3, d += 4) {
    d[0] = 0; d[1] = s[P::R]; d[2] = s[P::G]; d[3] = s[P::B];
  }
}

template <typename P>
static void ARGBToRow24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; i++, s += 4, d += 3) {
    d[P::R] = s[1]; d[P::G] = s[2]; d[P::B] = s[3];
  }
}

// The 32-bit layouts hold the same four bytes as an ARGB word, in another
// order: a pixel moves as one word, its bytes turned round (BGRA) or
// rotated by one (RGBA), whatever the host's byte order.
static uint32_t LoadWord(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

static void StoreWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The layout's word from the ARGB word (toLayout), or back: both as they
// stand in memory.
template <typename P, bool toLayout>
static uint32_t TurnWord(uint32_t v) {
  if constexpr (P::format == PIXFMT_BGRA32) {
    return __builtin_bswap32(v);
  } else if constexpr (P::format == PIXFMT_RGBA32) {
    // Each byte one place on in memory, which is a rotation one way or the
    // other by the host's byte order.
    constexpr bool right = (std::endian::native == std::endian::little) == toLayout;
    return right ? std::rotr(v, 8) : std::rotl(v, 8);
  } else {
    return v;
  }
}

template <typename P>
static void Row32ToARGB(const uint8_t* s, uint8_t* d, int32_t n, uint8_t alphaMask) {
  constexpr bool little = std::endian::native == std::endian::little;
  // The alpha byte is the first of the ARGB word.
  const uint32_t keep = little ? 0xFFFFFF00u | alphaMask : 0x00FFFFFFu | uint32_t(alphaMask) << 24;
  for (int32_t i = 0; i < n; i++, s += 4, d += 4) StoreWord(d, TurnWord<P, false>(LoadWord(s)) & keep);
}

template <typename P>
static void ARGBToRow32(const uint8_t* s, uint8_t* d, int32_t n) {
  if constexpr (P::format == PIXFMT_ARGB32) {
    if (n > 0) std::memcpy(d, s, size_t(n) * 4);
  } else {
    for (int32_t i = 0; i < n; i++, s += 4, d += 4) StoreWord(d, TurnWord<P, true>(LoadWord(s)));
  }
}

void PixelsToARGBRow(const uint8_t* pixels, int32_t format, uint8_t* argb, int32_t n, bool keepAlpha) {
  switch (PixelFormatBytes(format)) {
    case 2: Dispatch16(format, [&](auto p) { Row16ToARGB<decltype(p)>(pixels, argb, n); }); break;
    case 3: Dispatch24(format, [&](auto p) { Row24ToARGB<decltype(p)>(pixels, argb, n); }); break;
    case 4:
      Dispatch32(format, [&](auto p) {
        Row32ToARGB<decltype(p)>(pixels, argb, n, keepAlpha ? 0xFF : 0);
      });
      break;
    default:
      for (int32_t i = 0; i < 4 * n; i++) argb[i] = 0;
      break;
  }
}

void ARGBRowToPixels(const uint8_t* argb, uint8_t* pixels, int32_t format, int32_t n) {
  switch (PixelFormatBytes(format)) {
    case 2: Dispatch16(format, [&](auto p) { ARGBToRow16<decltype(p)>(argb, pixels, n); }); break;
    case 3: Dispatch24(format, [&](auto p) { ARGBToRow24<decltype(p)>(argb, pixels, n); }); break;
    case 4: Dispatch32(format, [&](auto p) { ARGBToRow32<decltype(p)>(argb, pixels, n); }); break;
    default: break;
  }
}
