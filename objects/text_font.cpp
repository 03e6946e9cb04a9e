// Bitmap fonts in memory: allocation, measuring and drawing into 1-bit planes.
#include "objects/text_font.h"

#include "objects/bit_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Upper bound on a font's sheet bytes, all planes together (Modulo x YSize x Depth).
enum : int64_t { ZV_TEXT_FONT_MAX_SHEET = 64 << 20 };

zvTextFont* AllocTextFont(int32_t ySize, int32_t modulo, int32_t depth, uint8_t loChar,
                          uint8_t hiChar, bool spacing, bool kerning, int32_t colorCount) {
  if (ySize < 1 || modulo < 0 || depth < 1 || depth > 8 || loChar > hiChar || colorCount < 0 ||
      colorCount > 256)
    return nullptr;
  // The product is taken in 64 bits: modulo 100000 and ySize 30000 give 3e9, which would wrap in
  // 32 bits.
  int64_t plane = (int64_t)modulo * ySize;
  if (plane * depth > ZV_TEXT_FONT_MAX_SHEET) return nullptr;
  zvTextFont* font = (zvTextFont*)calloc(1, sizeof(zvTextFont));
  if (!font) return nullptr;
  font->YSize = ySize;
  font->Modulo = modulo;
  font->Depth = depth;
  font->LoChar = loChar;
  font->HiChar = hiChar;
  // One glyph per character in LoChar..HiChar plus the default glyph: 32..126 gives 96.
  font->GlyphCount = hiChar - loChar + 2;
  font->ColorCount = colorCount;
  bool ok = true;
  for (int32_t i = 0; i < depth; i++) {
    // At least one byte, so a null here can only mean that memory ran out.
    font->Planes[i] = (uint8_t*)calloc((size_t)(plane > 0 ? plane : 1), 1);
    // Every plane is tried even after a failure; the font was zeroed, so FreeTextFont can free
    // whatever was made.
    ok = ok && font->Planes[i];
  }
  font->CharLoc = (uint32_t*)calloc((size_t)font->GlyphCount, sizeof(uint32_t));
  ok = ok && font->CharLoc;
  if (spacing) ok = ok && (font->CharSpace = (int16_t*)calloc((size_t)font->GlyphCount, 2));
  if (kerning) ok = ok && (font->CharKern = (int16_t*)calloc((size_t)font->GlyphCount, 2));
  if (colorCount) ok = ok && (font->ColorTable = (uint16_t*)calloc((size_t)colorCount, 2));
  if (!ok) {
    FreeTextFont(font);
    return nullptr;
  }
  return font;
}

void FreeTextFont(zvTextFont* font) {
  if (!font) return;
  for (uint8_t* p : font->Planes) free(p);
  free(font->CharLoc);
  free(font->CharSpace);
  free(font->CharKern);
  free(font->ColorTable);
  free(font->GlyphBits);
  free(font);
}

bool TextFontLocationsValid(const zvTextFont* font) {
  int64_t bits = (int64_t)font->Modulo * 8;
  for (int32_t i = 0; i < font->GlyphCount; i++) {
    uint32_t loc = font->CharLoc[i];
    // Offset plus width must fit in Modulo x 8 bits, summed in 64 bits: Modulo 10 allows offset 72
    // with width 8 but not width 9.
    if ((int64_t)(loc >> 16) + (loc & 0xFFFF) > bits) return false;
  }
  return true;
}

void IndexTextFontRows(zvTextFont* font) {
  // Nothing is done when the table already exists or would exceed 1 << 20 words.
  if (font->GlyphBits || (int64_t)font->GlyphCount * font->YSize > (1 << 20)) return;
  for (int32_t g = 0; g < font->GlyphCount; g++)
    if ((font->CharLoc[g] & 0xFFFF) > 32) return;
  uint32_t* bits = (uint32_t*)calloc((size_t)font->GlyphCount * (size_t)font->YSize, sizeof(uint32_t));
  if (!bits) return;
  for (int32_t g = 0; g < font->GlyphCount; g++) {
    uint32_t loc = font->CharLoc[g], w = loc & 0xFFFF;
    if (w == 0) continue;
    for (int32_t r = 0; r < font->YSize; r++)
      bits[(size_t)g * (size_t)font->YSize + (size_t)r] =
          ReadRowBits(font->Planes[0] + (size_t)r * (size_t)font->Modulo, loc >> 16, w, (uint32_t)font->Modulo);
  }
  font->GlyphBits = bits;
}

void TextFontExtent(const zvTextFont* font, const uint8_t* text, int32_t length, zvTextExtent* extent) {
  int64_t pen = 0, minX = 0, maxX = 0;
  bool ink = false;
  for (int32_t i = 0; i < length; i++) {
    int32_t g = TextFontGlyph(font, text[i]);
    pen += TextFontKern(font, g);
    int32_t w = (int32_t)(font->CharLoc[g] & 0xFFFF);
    if (w > 0) {
      minX = std::min(minX, pen);
      // The first ink sets maxX to at least 0, since maxX starts at 0 before any ink is seen; minX
      // likewise never rises above 0.
      maxX = ink ? std::max(maxX, pen + w - 1) : std::max<int64_t>(pen + w - 1, 0);
      ink = true;
    }
    pen += TextFontSpace(font, g);
  }
  // The cell of the text counts as well: the extent spans at least its advance.
  if (pen > 0) maxX = std::max(maxX, pen - 1);
  // pen is summed in 64 bits, so the values of a long text are held to the 32-bit range instead of
  // wrapping.
  auto clamp = [](int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
  extent->width = clamp(pen);
  extent->height = font->YSize;
  extent->minX = clamp(minX);
  extent->maxX = clamp(maxX);
  extent->minY = -font->Baseline;
  extent->maxY = font->YSize - 1;
}

// ORs a glyph of at most 32 pixels, rows first..last of its indexed bits,
// into a plane at x (all of it inside the plane's rows).
static inline void OrIndexedGlyph(const uint32_t* rows, uint32_t w, uint8_t* dst, int32_t bytesPerRow,
                                  int32_t x, int64_t firstRow, int64_t count) {
  uint32_t shift = (uint32_t)x & 7;
  uint8_t* p = dst + (x >> 3);
  // The glyph fits in one byte: x = 13 (shift 5) with w = 3 takes the top byte of each row shifted
  // 5 right.
  if (shift + w <= 8) {
    for (int64_t r = 0; r < count; r++) p[r * bytesPerRow] |= (uint8_t)(rows[firstRow + r] >> (24 + shift));
  } else if (w <= 8) {
    for (int64_t r = 0; r < count; r++) {
      uint32_t b = rows[firstRow + r] >> 24;
      p[r * bytesPerRow] |= (uint8_t)(b >> shift);
      p[r * bytesPerRow + 1] |= (uint8_t)(b << (8 - shift));
    }
  } else {
    for (int64_t r = 0; r < count; r++)
      if (rows[firstRow + r]) OrRowBits(p - (x >> 3) + r * bytesPerRow, x, rows[firstRow + r], w);
  }
}

void TextFontDraw(const zvTextFont* font, zvPlane* plane, int32_t x, int32_t y, const uint8_t* text,
                  int32_t length, int32_t width, int32_t height) {
  if (!plane || plane->Kind != ZV_BITMAP_PLANAR || !plane->Planes[0]) return;
  int64_t right = std::min<int64_t>(width, plane->Width);
  int64_t bottom = std::min<int64_t>(height, plane->Height);
  // Rows above 0 are cut: y = -3 with YSize 8 draws glyph rows 3..7 into plane rows 0..4, the
  // first glyph row being top - y.
  int64_t top = std::max<int64_t>(y, 0);
  int64_t last = std::min<int64_t>((int64_t)y + font->YSize, bottom);
  if (top >= last || right <= 0) return;
  uint8_t* dstTop = plane->Planes[0] + (size_t)top * (size_t)plane->BytesPerRow;
  int64_t pen = x;
  // Drawing stops once the pen reaches the right limit.
  for (int32_t i = 0; i < length && pen < right; i++) {
    int32_t g = TextFontGlyph(font, text[i]);
    pen += TextFontKern(font, g);
    uint32_t loc = font->CharLoc[g];
    int64_t w = loc & 0xFFFF, left = pen, offset = loc >> 16;
    // The indexed rows serve only glyphs that lie wholly inside horizontally; clipped glyphs are
    // read from the sheet.
    if (font->GlyphBits && left >= 0 && left + w <= right) {
      // The whole glyph is inside: its indexed rows.
      if (w > 0)
        OrIndexedGlyph(font->GlyphBits + (size_t)g * (size_t)font->YSize, (uint32_t)w, dstTop,
                       plane->BytesPerRow, (int32_t)left, top - y, last - top);
      pen += TextFontSpace(font, g);
      continue;
    }
    if (left < 0) {
      // Left clip: left = -2 with w = 6 skips 2 sheet bits and draws 4 from column 0.
      offset -= left;
      w += left;
      left = 0;
    }
    if (left + w > right) w = right - left;
    if (w > 0)
      OrBitRect(font->Planes[0] + (size_t)(top - y) * (size_t)font->Modulo, (uint32_t)font->Modulo,
                (uint32_t)offset, plane->Planes[0], plane->BytesPerRow, (int32_t)left, (int32_t)top,
                (int32_t)w, (int32_t)(last - top));
    pen += TextFontSpace(font, g);
  }
}
