// An independent codec for the 13 pixel formats, written from the format
// table as bit layouts and byte orders, for checking the pixel engine.
#pragma once

#include <cstdint>

struct RefColour {
  uint8_t a, r, g, b;
};

inline bool operator==(const RefColour& x, const RefColour& y) {
  return x.a == y.a && x.r == y.r && x.g == y.g && x.b == y.b;
}

// Bytes per pixel of a format (0 for an unknown one).
int RefBytes(int format);
// Bits per channel: 5/5/5, 5/6/5 or 8/8/8.
int RefBits(int format, char channel);
// Writes one pixel: every channel's top bits; 32-bit formats take alpha too.
void RefEncode(int format, RefColour c, uint8_t* out);
// Reads one pixel: every channel's bits shifted to the top of a byte.
RefColour RefDecode(int format, const uint8_t* in);
// The colour with each channel cut to the format's precision (alpha kept for
// 32-bit formats, 0 otherwise).
RefColour RefQuantise(int format, RefColour c);

// The blend rule at the format's working precision (5/6/5 fields for 2-byte
// formats, a 15-bit green widened to 6 bits; 8 bits otherwise): each channel
// v + ((t - v) * weight >> 8), the result quantised, alpha 0.
RefColour RefMove(int format, RefColour v, RefColour t, int weight);
