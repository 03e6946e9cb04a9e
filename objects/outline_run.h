// The steps that measuring and drawing an outline text share, so that the
// two always agree: the style settings, the advance of a space and of a
// glyph, and the glyph map of each character with its kerning.
#pragma once

#include <cstdint>

#include "objects/font.h"
#include "objects/outline_engine.h"

// Characters map to glyph codes through the code page: Latin-1 is Unicode's
// first 256 codes, so every character is its own glyph code.
inline uint32_t CodePageMap(uint8_t c) { return c; }

inline void SetOutlineRunStyle(zvOutlineFont* outline, uint32_t styleBits) {
  SetOutlineStyle(outline->engineHandle, styleBits & ZV_STYLE_BOLD, styleBits & ZV_STYLE_ITALIC);
}

inline int64_t OutlineSpaceStep(const zvOutlineFont* outline) {
  return (int64_t)outline->pointSize * outline->spaceWidth * outline->dpiX / 635000;
}

// The advance of a glyph less its kerning, in whole pixels (toward zero).
inline int64_t OutlineGlyphStep(const zvGlyphMap* map, int32_t kern) {
  return ((int64_t)map->Width - kern) / 65536;
}

// The map of text[i], or null when the engine has none (the character is
// then skipped); kern is its pair with the next character (none after the
// last one of the text).
inline const zvGlyphMap* OutlineRunGlyph(zvOutlineFont* outline, const uint8_t* text, int32_t i,
                                         int32_t length, bool eightBit, int32_t* kern) {
  uint32_t code = CodePageMap(text[i]);
  uint32_t next = i + 1 < length ? CodePageMap(text[i + 1]) : 0;
  *kern = OutlineKernPair(outline->engineHandle, code, next);
  return ObtainGlyphMap(outline->engineHandle, code, eightBit);
}
