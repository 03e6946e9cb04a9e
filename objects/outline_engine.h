// The outline engine behind outline fonts: a FreeType face read from memory,
// set to a point height at 72 dpi, with the two styles the engine draws
// itself (emboldening and shear) and glyph maps of 1-bit or 8-bit coverage.
// Glyph maps are kept per style and depth, so each glyph is rendered once.
#pragma once

#include <cstddef>
#include <cstdint>

// A glyph's coverage: BMRows rows of BMModulo bytes (1-bit maps: MSB first;
// 8-bit maps: one byte a pixel). The black box is the whole map; X0, Y0 are
// the pen origin inside it (Y0 rows above the baseline reach the map's top).
// Width is the advance in 16.16 pixels.
struct zvGlyphMap {
  int32_t BMModulo, BMRows;
  int32_t X0, Y0;
  int32_t BlackLeft, BlackTop, BlackWidth, BlackHeight;
  int32_t Width;
  uint8_t* BitMap;
};

struct zvOutlineEngine;

// Style settings of the engine (16.16 values, as the tag file engines take
// them): shear sine and cosine, emboldening in x and y (fractions of an em).
enum : int32_t {
  ZV_SHEAR_SIN = 0x424E,
  ZV_SHEAR_COS = 0xF747,
  ZV_EMBOLDEN_X = 0xE75,
  ZV_EMBOLDEN_Y = 0x99E
};

// Takes the font file's bytes (malloc'd; freed with the engine, or at once
// on failure). 0, 1064 (not a font FreeType reads) or 1000.
int OpenOutlineEngine(uint8_t* data, size_t size, zvOutlineEngine** out);
void CloseOutlineEngine(zvOutlineEngine* engine);
// Point height in whole points at 72 x 72 dpi (pixels per em = points). 0 or 1064.
int SetOutlinePointHeight(zvOutlineEngine* engine, int32_t pointSize);
// Bold and italic through emboldening and shear, for the glyph maps that follow.
void SetOutlineStyle(zvOutlineEngine* engine, bool bold, bool italic);
// The map of a character code (Latin-1 / Unicode), 1-bit or 8-bit; null when
// the font has no glyph for it or cannot give that depth. The map belongs to
// the engine: a small one stays valid until the point height changes or the
// engine closes, a large one (more than 16 KiB) until the next call.
const zvGlyphMap* ObtainGlyphMap(zvOutlineEngine* engine, uint32_t code, bool eightBit);
// The kerning of a pair in 16.16 pixels, positive where the pair moves closer;
// 0 without kerning.
int32_t OutlineKernPair(zvOutlineEngine* engine, uint32_t code, uint32_t next);
// The advance of the space character in 16.16 pixels; 0 when there is none.
int32_t OutlineSpaceAdvance(zvOutlineEngine* engine);
