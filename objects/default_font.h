// The default font "topaz.font" 8: an 8 x 8 cell font with its baseline in
// row 6, characters 32..255. It is rendered at run time from the classic
// shaped outline of the fonts-amiga package, whose design grid is 16 x 8
// cells of an em (each glyph 8 columns by 8 rows); without that file a small
// glyph set of our own stands in.
#pragma once

#include <cstdint>

struct zvTextFont;

// Where fonts-amiga installs its outline.
inline constexpr char ZV_DEFAULT_FONT_OUTLINE[] = "/usr/share/fonts/truetype/amiga/Amiga-Regular.ttf";

enum { ZV_DEFAULT_FONT_SIZE = 8, ZV_DEFAULT_FONT_BASELINE = 6 };

// The default font from the outline file at path (null or missing: the
// built-in glyphs). Null only when memory is short.
zvTextFont* BuildDefaultFont(const char* outlinePath);
// True when the last BuildDefaultFont used the outline file.
bool DefaultFontFromOutline();

// The 8 rows (MSB = leftmost column) of a built-in glyph; false for codes
// that have none (they draw the default glyph, a box).
bool FallbackGlyphRows(uint8_t code, uint8_t rows[8]);
