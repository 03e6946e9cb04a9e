// The text state that printing and the text formatter share: the style in
// force, the text cursor with its margins, the tab stops and the font in use.
// One instance of each for the whole run.
#pragma once

#include <cstdint>

#include "objects/font.h"

struct zvTextStyle {
  uint32_t styleBits;     // ZV_STYLE_* bits; ZV_STYLE_NORMAL alone means no style
  uint32_t fontColor;     // 0xRRGGBB, transparency in bits 24-31 (0 opaque, 255 invisible)
  uint32_t shadowColor;   // same form
  uint32_t edgeColor;     // same form
  uint8_t shadowDistance; // 1..64
  uint8_t shadowDirection;// 0 north .. 7 north-west, clockwise
  uint8_t edgeSize;       // 1..8
};

inline bool SameTextStyle(const zvTextStyle& a, const zvTextStyle& b) {
  return a.styleBits == b.styleBits && a.fontColor == b.fontColor && a.shadowColor == b.shadowColor &&
         a.edgeColor == b.edgeColor && a.shadowDistance == b.shadowDistance &&
         a.shadowDirection == b.shadowDirection && a.edgeSize == b.edgeSize;
}

// The cursor and margins, in target pixels.
struct zvTextCursor {
  int32_t x, y;
  int32_t leftMargin, rightMargin;
};

enum { ZV_MAX_TAB_STOPS = 32 };

// Absolute x positions, ascending; equal positions may repeat.
struct zvTabStops {
  int32_t count;
  int32_t stops[ZV_MAX_TAB_STOPS];
};

enum : int32_t {
  ZV_SHADOW_NORTH = 0,
  ZV_SHADOW_NORTHEAST,
  ZV_SHADOW_EAST,
  ZV_SHADOW_SOUTHEAST,
  ZV_SHADOW_SOUTH,
  ZV_SHADOW_SOUTHWEST,
  ZV_SHADOW_WEST,
  ZV_SHADOW_NORTHWEST
};

extern zvTextStyle TextStyle;
extern zvTextCursor TextCursor;
extern zvTabStops TabStops;
// The font in use: the default font when no other is open.
extern zvFont* CurrentFont;

// The style every run starts with until the script changes it.
zvTextStyle InitialTextStyle();
// Style, cursor, margins and tabs back to their start values (the font stays).
void ResetTextState();
