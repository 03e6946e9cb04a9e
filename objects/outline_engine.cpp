// FreeType as the outline engine.
#include "objects/outline_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"

namespace {

// One FreeType library for all engines (main task only), made by the first
// engine and released with the last.
FT_Library ftLibrary;
int ftUsers;

// Only the first user creates the library; a failed init leaves the count at 0, so a later open
// tries again.
bool AcquireLibrary() {
  if (ftUsers == 0 && FT_Init_FreeType(&ftLibrary) != 0) return false;
  ftUsers++;
  return true;
}

void ReleaseLibrary() {
  if (--ftUsers == 0) {
    FT_Done_FreeType(ftLibrary);
    ftLibrary = nullptr;
  }
}

// Maps up to this many bytes are kept; larger ones (big sizes) live only
// until the next map is obtained, so the cache stays small at any size.
enum { STYLES = 4, DEPTHS = 2, CODES = 256, CACHED_MAP_BYTES = 16384 };

}  // namespace

struct zvOutlineEngine {
  FT_Face face;
  uint8_t* data;
  int32_t pointSize;
  int32_t style;  // bit 0 bold, bit 1 italic
  // Rendered maps per depth and style; absent[] marks codes without a map.
  zvGlyphMap* maps[DEPTHS][STYLES][CODES];
  // absent records failed renders, so a glyph that cannot be drawn at this depth and style is not
  // retried.
  uint8_t absent[DEPTHS][STYLES][CODES];
  FT_UInt glyphIndex[CODES];
  uint8_t indexKnown[CODES];
  zvGlyphMap* transient;  // the last map too large to keep
};

// The glyph-index cache is kept: it depends on the face's charmap, not on size or style.
static void DropMaps(zvOutlineEngine* e) {
  for (auto& depth : e->maps)
    for (auto& style : depth)
      for (zvGlyphMap*& m : style) {
        free(m);
        m = nullptr;
      }
  memset(e->absent, 0, sizeof(e->absent));
  free(e->transient);
  e->transient = nullptr;
}

int OpenOutlineEngine(uint8_t* data, size_t size, zvOutlineEngine** out) {
  *out = nullptr;
  zvOwnedMemory<uint8_t> bytes(data);
  zvOwnedMemory<zvOutlineEngine> record((zvOutlineEngine*)calloc(1, sizeof(zvOutlineEngine)));
  if (!record || !AcquireLibrary()) return ZV_ERR_OUT_OF_MEMORY;
  // From here on CloseOutlineEngine frees the engine with its bytes.
  zvOutlineEngine* e = record.release();
  e->data = bytes.release();
  // FreeType reads the face from this buffer in place, so the bytes stay owned by the engine and
  // are freed only after FT_Done_Face.
  if (FT_New_Memory_Face(ftLibrary, data, (FT_Long)size, 0, &e->face) != 0) {
    e->face = nullptr;
    CloseOutlineEngine(e);
    return ZV_ERR_WITH_TEXT;
  }
  if (FT_Select_Charmap(e->face, FT_ENCODING_UNICODE) != 0 && e->face->num_charmaps > 0)
    FT_Set_Charmap(e->face, e->face->charmaps[0]);
  *out = e;
  return 0;
}

void CloseOutlineEngine(zvOutlineEngine* e) {
  if (!e) return;
  DropMaps(e);
  if (e->face) FT_Done_Face(e->face);
  free(e->data);
  free(e);
  ReleaseLibrary();
}

int SetOutlinePointHeight(zvOutlineEngine* e, int32_t pointSize) {
  if (pointSize < 1 || pointSize > 4096) return ZV_ERR_WITH_TEXT;
  FT_Error err;
  if (FT_IS_SCALABLE(e->face)) {
    // At 72 dpi a point is a pixel, so 12 points give 12 pixels per em; the size goes in as 26.6,
    // hence the factor 64.
    err = FT_Set_Char_Size(e->face, 0, (FT_F26Dot6)pointSize * 64, 72, 72);
  } else {
    // A face of bitmap strikes only: the strike nearest to the size.
    int best = -1;
    // Strikes of heights 10, 13 and 16 with size 12 choose 13; on a tie the earlier strike wins,
    // as the comparison is strict.
    for (int i = 0; i < e->face->num_fixed_sizes; i++)
      if (best < 0 || abs(e->face->available_sizes[i].height - pointSize) <
                          abs(e->face->available_sizes[best].height - pointSize))
        best = i;
    err = best < 0 ? 1 : FT_Select_Size(e->face, best);
  }
  if (err) return ZV_ERR_WITH_TEXT;
  // Cached maps belong to the old size; setting the same size again keeps them.
  if (e->pointSize != pointSize) DropMaps(e);
  e->pointSize = pointSize;
  return 0;
}

void SetOutlineStyle(zvOutlineEngine* e, bool bold, bool italic) {
  e->style = (bold ? 1 : 0) | (italic ? 2 : 0);
}

static FT_UInt GlyphIndex(zvOutlineEngine* e, uint32_t code) {
  if (code >= CODES) return FT_Get_Char_Index(e->face, code);
  if (!e->indexKnown[code]) {
    FT_UInt gi = FT_Get_Char_Index(e->face, code);
    // Symbol fonts keep their glyphs at 0xF000 and up.
    if (gi == 0 && e->face->charmap && e->face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
      gi = FT_Get_Char_Index(e->face, 0xF000 | code);
    e->glyphIndex[code] = gi;
    e->indexKnown[code] = 1;
  }
  return e->glyphIndex[code];
}

// Renders one glyph in the current size and style.
static zvGlyphMap* RenderGlyph(zvOutlineEngine* e, FT_UInt gi, bool eightBit) {
  FT_Int32 flags = eightBit ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  if (FT_Load_Glyph(e->face, gi, flags) != 0) return nullptr;
  FT_GlyphSlot slot = e->face->glyph;
  FT_Pos advance = slot->advance.x;
  // Styles change only outline glyphs; bitmap strikes render as stored.
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    int64_t ppem = e->face->size->metrics.x_ppem;
    if (e->style & 1) {
      // The em fractions times ppem give 26.6 units: at ppem 12, bx = 3701*12*64/65536 = 43 (about
      // 0.67 pixel) and by = 28.
      FT_Pos bx = (FT_Pos)(ZV_EMBOLDEN_X * ppem * 64 / 65536), by = (FT_Pos)(ZV_EMBOLDEN_Y * ppem * 64 / 65536);
      FT_Outline_EmboldenXY(&slot->outline, bx, by);
      FT_Outline_Translate(&slot->outline, 0, -by / 2);
      advance += bx;
    }
    if (e->style & 2) {
      // The xy entry is sin/cos in 16.16, about 0.27, so each point moves right by 0.27 of its
      // height above the baseline.
      FT_Matrix shear = {0x10000, (FT_Fixed)((int64_t)ZV_SHEAR_SIN * 0x10000 / ZV_SHEAR_COS), 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (FT_Render_Glyph(slot, eightBit ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return nullptr;
  const FT_Bitmap& b = slot->bitmap;
  bool gray = b.pixel_mode == FT_PIXEL_MODE_GRAY, mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
  if (eightBit ? !gray : !mono) return nullptr;
  int32_t w = (int32_t)b.width, h = (int32_t)b.rows;
  // Packed 1-bit rows of width 10 need 2 bytes; FreeType's pitch may be wider, and only modulo
  // bytes of each row are copied.
  int32_t modulo = eightBit ? w : (w + 7) / 8;
  zvGlyphMap* m = (zvGlyphMap*)calloc(1, sizeof(zvGlyphMap) + (size_t)modulo * (size_t)h);
  if (!m) return nullptr;
  m->BitMap = (uint8_t*)(m + 1);
  m->BMModulo = modulo;
  m->BMRows = h;
  m->X0 = -slot->bitmap_left;
  m->Y0 = slot->bitmap_top;
  m->BlackWidth = w;
  m->BlackHeight = h;
  // Multiplying by 1024 moves 6 fraction bits to 16: an advance of 640 (10 px) becomes 655360,
  // that is 10 << 16.
  m->Width = (int32_t)(advance * 1024);  // 26.6 to 16.16
  for (int32_t y = 0; y < h; y++) {
    // A negative pitch means the buffer starts with the bottom row, so row y lies h-1-y rows in.
    const uint8_t* row = b.pitch >= 0 ? b.buffer + (size_t)y * (size_t)b.pitch
                                      : b.buffer + (int64_t)(h - 1 - y) * -(int64_t)b.pitch;
    memcpy(m->BitMap + (size_t)y * (size_t)modulo, row, (size_t)modulo);
  }
  return m;
}

const zvGlyphMap* ObtainGlyphMap(zvOutlineEngine* e, uint32_t code, bool eightBit) {
  if (!e->pointSize) return nullptr;
  FT_UInt gi = GlyphIndex(e, code);
  if (gi == 0) return nullptr;
  // Codes from 256 up have no cache slot, so they get no map even when the face has a glyph.
  if (code >= CODES) return nullptr;
  int d = eightBit ? 1 : 0;
  zvGlyphMap*& slot = e->maps[d][e->style][code];
  if (slot) return slot;
  if (e->absent[d][e->style][code]) return nullptr;
  zvGlyphMap* m = RenderGlyph(e, gi, eightBit);
  if (!m) {
    e->absent[d][e->style][code] = 1;
    return nullptr;
  }
  // Larger maps take the single transient slot and free the previous one: an 8-bit 130 x 130 map
  // (16900 bytes) is rendered again on every call.
  if ((int64_t)m->BMModulo * m->BMRows > CACHED_MAP_BYTES) {
    free(e->transient);
    e->transient = m;
    return m;
  }
  slot = m;
  return m;
}

int32_t OutlineKernPair(zvOutlineEngine* e, uint32_t code, uint32_t next) {
  if (!next || !FT_HAS_KERNING(e->face)) return 0;
  FT_UInt a = GlyphIndex(e, code), b = GlyphIndex(e, next);
  FT_Vector k;
  if (!a || !b || FT_Get_Kerning(e->face, a, b, FT_KERNING_DEFAULT, &k) != 0) return 0;
  // FreeType gives a closer pair a negative x; negated and scaled by 1024, it becomes a positive
  // 16.16 value.
  return (int32_t)(-k.x * 1024);
}

int32_t OutlineSpaceAdvance(zvOutlineEngine* e) {
  FT_UInt gi = GlyphIndex(e, ' ');
  // The advance is at the current size and ignores the bold widening.
  if (!gi || FT_Load_Glyph(e->face, gi, FT_LOAD_DEFAULT) != 0) return 0;
  return (int32_t)(e->face->glyph->advance.x * 1024);
}

