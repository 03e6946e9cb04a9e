// Building the default 8 x 8 font.
#include "objects/default_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <vector>

#include "objects/font_bytes.h"
#include "objects/text_font.h"

namespace {

enum { CELL = 8, FIRST = 32, LAST = 255, GLYPHS = LAST - FIRST + 2, PPEM = 64 };

bool fromOutline;

// The default glyph: a hollow box.
void BoxRows(uint8_t rows[8]) {
  static const uint8_t box[8] = {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
  memcpy(rows, box, 8);
}

// Samples a rendered glyph at the centre of every cell of the 8 x 8 design
// grid: columns are an em / 16 wide, rows an em / 8 high, 7 above the baseline.
void SampleGlyph(FT_GlyphSlot slot, int32_t ppem, uint8_t rows[8]) {
  const FT_Bitmap& b = slot->bitmap;
  memset(rows, 0, 8);
  for (int r = 0; r < CELL; r++) {
    // Centre of row r, in pixels above the baseline (rows of ppem / 8).
    int32_t above = (2 * (ZV_DEFAULT_FONT_BASELINE - r) + 1) * ppem / 16;
    int32_t y = slot->bitmap_top - 1 - above;
    for (int c = 0; c < CELL; c++) {
      int32_t x = (2 * c + 1) * ppem / 32 - slot->bitmap_left;
      if (x < 0 || y < 0 || x >= (int32_t)b.width || y >= (int32_t)b.rows) continue;
      if (b.buffer[(int64_t)y * b.pitch + x] >= 128) rows[r] |= (uint8_t)(0x80 >> c);
    }
  }
}

// Renders the glyph rows from the outline's bytes; false when they are no
// usable outline font.
bool RenderOutline(const zvFontBytes& bytes, uint8_t rows[GLYPHS][8], bool present[GLYPHS]) {
  memset(rows, 0, GLYPHS * 8);
  memset(present, 0, GLYPHS * sizeof(bool));
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face;
  bool ok = FT_New_Memory_Face(lib, bytes.data, (FT_Long)bytes.size, 0, &face) == 0;
  if (ok) {
    ok = FT_Set_Pixel_Sizes(face, PPEM, PPEM) == 0;
    for (int code = FIRST; ok && code <= LAST; code++) {
      FT_UInt gi = FT_Get_Char_Index(face, (FT_ULong)code);
      if (gi == 0 || FT_Load_Glyph(face, gi, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0 ||
          face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        continue;
      SampleGlyph(face->glyph, PPEM, rows[code - FIRST]);
      present[code - FIRST] = true;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  // A file without the letters is not the font we know.
  return ok && present['A' - FIRST] && present['a' - FIRST];
}

// The rows rendered from the outline last time and the bytes they came
// from: the same bytes again give the same rows without rendering them.
struct RenderedOutline {
  std::vector<uint8_t> bytes;
  uint8_t rows[GLYPHS][8];
  bool present[GLYPHS];
  bool ok = false;
};
RenderedOutline lastOutline;

// Fills glyph rows from the outline; false when it cannot be read.
bool RowsFromOutline(const char* path, uint8_t rows[GLYPHS][8], bool present[GLYPHS]) {
  zvFontBytes bytes;
  if (!path || ReadFontBytes(path, ZV_FONT_FILE_MAX, &bytes) != 0) return false;
  RenderedOutline& last = lastOutline;
  if (bytes.size != last.bytes.size() || bytes.size == 0 || memcmp(bytes.data, last.bytes.data(), bytes.size) != 0) {
    last.ok = RenderOutline(bytes, last.rows, last.present);
    last.bytes.assign(bytes.data, bytes.data + bytes.size);
  }
  FreeFontBytes(&bytes);
  memcpy(rows, last.rows, sizeof last.rows);
  memcpy(present, last.present, sizeof last.present);
  return last.ok;
}

}  // namespace

bool DefaultFontFromOutline() { return fromOutline; }

zvTextFont* BuildDefaultFont(const char* outlinePath) {
  uint8_t rows[GLYPHS][8] = {};
  bool present[GLYPHS] = {};
  fromOutline = RowsFromOutline(outlinePath, rows, present);
  if (!fromOutline) {
    memset(present, 0, sizeof(present));
    for (int code = FIRST; code <= LAST; code++) present[code - FIRST] = FallbackGlyphRows((uint8_t)code, rows[code - FIRST]);
  }
  for (int g = 0; g < GLYPHS; g++)
    if (!present[g]) BoxRows(rows[g]);
  zvTextFont* font = AllocTextFont(CELL, GLYPHS, 1, FIRST, LAST, false, false, 0);
  if (!font) return nullptr;
  font->XSize = CELL;
  font->Baseline = ZV_DEFAULT_FONT_BASELINE;
  font->Flags = ZV_FPF_ROMFONT | ZV_FPF_DESIGNED;
  for (int g = 0; g < GLYPHS; g++) {
    font->CharLoc[g] = (uint32_t)(g * CELL) << 16 | CELL;
    for (int r = 0; r < CELL; r++) font->Planes[0][r * GLYPHS + g] = rows[g][r];
  }
  IndexTextFontRows(font);
  return font;
}
