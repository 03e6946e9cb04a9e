// The font service: bitmap fonts (our own reader of .font files and the
// built-in "topaz.font" 8), colour ("image") fonts turned into a screen
// bitmap with a mask, and outline fonts described by a .otag tag file and
// drawn through FreeType. One record, zvFont, stands for all three.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "objects/text_extent.h"

struct zvTextFont;
struct zvOutlineEngine;

enum zvFontKind : int32_t { ZV_FONT_BITMAP = 0, ZV_FONT_OUTLINE = 2, ZV_FONT_IMAGE = 3 };

// Style bits of the text library (the font service looks at BOLD, ITALIC
// and ANTIALIAS only).
enum : uint32_t {
  ZV_STYLE_NORMAL = 1,
  ZV_STYLE_BOLD = 2,
  ZV_STYLE_ITALIC = 4,
  ZV_STYLE_UNDERLINED = 8,
  ZV_STYLE_ANTIALIAS = 16,
  ZV_STYLE_SHADOW = 32,
  ZV_STYLE_EDGE = 64
};

enum { ZV_FONT_NAME_SIZE = 1024 };

struct zvOutlineFont {
  uint8_t* tagList;        // the tag file, read whole; offset tags relocated
  int32_t tagListSize;     // its size in bytes
  int16_t dpiX, dpiY;      // 72 and 72
  int32_t pointSize;       // size x height factor
  int32_t spaceWidth;      // the font's space width (see MeasureFontText)
  int32_t baseline;
  char* otagPath;          // owned copy of the tag file's path
  zvOutlineEngine* engineHandle;  // the FreeType face behind the font
};

struct zvFont {
  char name[ZV_FONT_NAME_SIZE];
  int32_t size;
  int32_t height;
  int32_t baseline;
  int32_t kind;                 // zvFontKind
  int32_t antialiasCapable;
  void* handle;                 // zvTextFont (kinds 0 and 3) or zvOutlineFont (kind 2)
  zvBitmap* bitmap;             // image fonts: the glyph sheet in the screen format
  zvPlane* mask;                // image fonts: set where a sheet pixel is not the key colour
  uint32_t serial;              // tells fonts apart for the measure cache
};

// Opens the service and makes the default font "topaz.font" 8 (0, 1000 or
// 1253). Calling it again hands out the same default font. Fonts opened by
// the name "topaz.font" 8 share the default font's glyphs: close them before
// the service.
int OpenFontService(zvFont** out);
void CloseFontService();
zvFont* DefaultFont();

// Finds and opens a font (0, 1000 or 1064 with the message in ErrorArgText).
// Nothing stays open on failure.
int OpenFontFile(const char* name, int32_t size, zvFont** out);
void FreeFont(zvFont* font);
// FreeFont unless the font is the default font.
void CloseFont(zvFont* font);

// Measures length characters of text (Latin-1): width, height, minX, minY,
// maxX and maxY of the extent; the other fields are left as they are.
int MeasureFontText(zvFont* font, const char* text, int32_t length, uint32_t styleBits,
                    zvTextExtent* extent);
// Draws the text with its origin at x and its line's top at y, bounded by
// width and height: into a 1-bit plane (bitmap fonts, outline fonts without
// ANTIALIAS), an 8-bit coverage plane (outline fonts with ANTIALIAS), or a
// screen bitmap and its 1-bit mask (image fonts).
int RenderFontText(zvFont* font, zvBitmap* bitmap, zvPlane* mask, int32_t x, int32_t y,
                   const char* text, int32_t length, uint32_t styleBits, int32_t width,
                   int32_t height);
// 1 when the font draws the style itself: outline fonts draw BOLD and ITALIC.
int HasFontStyle(const zvFont* font, uint32_t style);

// Empties the outline measure cache (OpenFontFile and FreeFont do).
void ClearOutlineExtentCache();
