// A bitmap font in memory, as the .font reader and the built-in default font
// make it: a glyph sheet of one or more planes (Modulo bytes per row, YSize
// rows), a location (bit offset << 16 | width) per glyph, and optional
// spacing and kerning tables. Glyph HiChar - LoChar + 1 is the font's
// default glyph, drawn for characters outside LoChar..HiChar.
//
// Every location lies inside the sheet: the readers check that before a
// font is handed out, so drawing needs no further checks.
#pragma once

#include <cstdint>

#include "objects/text_extent.h"
#include "gfx/bitmap.h"

enum : uint8_t {
  ZV_FSF_COLORFONT = 0x40,   // style bit of a colour font
  ZV_FPF_ROMFONT = 0x01,
  ZV_FPF_DISKFONT = 0x02,
  ZV_FPF_PROPORTIONAL = 0x20,
  ZV_FPF_DESIGNED = 0x40
};

struct zvTextFont {
  int32_t YSize, XSize, Baseline;
  uint8_t Style, Flags;
  uint8_t LoChar, HiChar;
  int32_t Modulo;            // bytes per sheet row
  int32_t Depth;             // planes: 1, or a colour font's depth (1..8)
  uint8_t* Planes[8];        // Modulo x YSize bytes each
  int32_t GlyphCount;        // HiChar - LoChar + 2
  uint32_t* CharLoc;         // GlyphCount entries
  int16_t* CharSpace;        // GlyphCount entries, or null (advance XSize)
  int16_t* CharKern;         // GlyphCount entries, or null
  int32_t ColorCount;        // colour fonts: entries of ColorTable (at most 256)
  uint16_t* ColorTable;      // 0x0RGB words
  // Plane 0 of every glyph row by row, MSB-aligned (GlyphCount x YSize
  // words), made by IndexTextFontRows when every glyph is at most 32 pixels
  // wide; drawing reads glyphs from it instead of the sheet.
  uint32_t* GlyphBits;
};

// A zeroed font with room for the sheet planes and tables; null when memory
// is short or the sizes are not sensible (checked in 64-bit).
zvTextFont* AllocTextFont(int32_t ySize, int32_t modulo, int32_t depth, uint8_t loChar,
                          uint8_t hiChar, bool spacing, bool kerning, int32_t colorCount);
void FreeTextFont(zvTextFont* font);

// The glyph a character draws.
inline int32_t TextFontGlyph(const zvTextFont* font, uint8_t c) {
  return c >= font->LoChar && c <= font->HiChar ? c - font->LoChar : font->HiChar - font->LoChar + 1;
}
inline int32_t TextFontKern(const zvTextFont* font, int32_t glyph) {
  return font->CharKern ? font->CharKern[glyph] : 0;
}
inline int32_t TextFontSpace(const zvTextFont* font, int32_t glyph) {
  return font->CharSpace ? font->CharSpace[glyph] : font->XSize;
}

// True when every glyph location lies inside the sheet.
bool TextFontLocationsValid(const zvTextFont* font);
// Makes GlyphBits for a font whose locations are valid (nothing when a glyph
// is wider than 32 pixels, the table would be large, or memory is short).
void IndexTextFontRows(zvTextFont* font);

// Advance, height and ink box of a text (the extent's MinY is -Baseline and
// MaxY the font height - 1, the line's last row).
void TextFontExtent(const zvTextFont* font, const uint8_t* text, int32_t length, zvTextExtent* extent);
// Sets the bits of the text's glyphs (plane 0) in a 1-bit plane, the line's
// top at y, inside the rectangle (0, 0, width, height) and the plane.
void TextFontDraw(const zvTextFont* font, zvPlane* plane, int32_t x, int32_t y, const uint8_t* text,
                  int32_t length, int32_t width, int32_t height);
