// Measuring texts, with the cache that turns measuring a text that extends
// the last one into measuring the new characters only.
#include <algorithm>
#include <cstring>

#include "objects/font.h"
#include "objects/outline_run.h"
#include "objects/text_font.h"

namespace {

// ZV_NO_INK marks minX and minY as unset until a glyph with ink is measured.
enum { ZV_EXTENT_CACHE_TEXT = 1024, ZV_NO_INK = 10000 };

struct RunState {
  // The width is the pen advance, kept in 64 bits until it is clamped at the end.
  int64_t width;
  int32_t minX, minY, maxX, maxY;
};

// The last outline text measured: the state before its last character (whose
// kerning depends on what follows) and after it, keyed by font and style.
struct OutlineExtentCache {
  bool valid;
  uint32_t serial, styleBits;
  int32_t length;
  uint8_t text[ZV_EXTENT_CACHE_TEXT];
  RunState beforeLast, after;
} cache;

// Spaces only move the pen. length lets OutlineRunGlyph look at later characters for kerning. A
// character without a glyph map adds neither ink nor width.
void MeasureOutlineChars(zvOutlineFont* outline, const uint8_t* text, int32_t from, int32_t to,
                         int32_t length, bool eightBit, RunState* s) {
  for (int32_t i = from; i < to; i++) {
    if (text[i] == ' ') {
      s->width += OutlineSpaceStep(outline);
      continue;
    }
    int32_t kern;
    const zvGlyphMap* m = OutlineRunGlyph(outline, text, i, length, eightBit, &kern);
    if (!m) continue;
    // This is the left edge of the glyph's ink, measured from the start of the text.
    int64_t left = s->width - m->X0 + m->BlackLeft;
    s->minX = (int32_t)std::min<int64_t>(s->minX, left);
    s->maxX = (int32_t)std::max<int64_t>(s->maxX, left + m->BlackWidth);
    s->minY = std::min(s->minY, m->BlackTop - m->Y0);
    s->maxY = std::max(s->maxY, m->BlackTop + m->BlackHeight - m->Y0);
    s->width += OutlineGlyphStep(m, kern);
  }
}

void MeasureOutline(zvFont* font, const uint8_t* text, int32_t length, uint32_t styleBits,
                    zvTextExtent* extent) {
  zvOutlineFont* outline = (zvOutlineFont*)font->handle;
  bool eightBit = styleBits & ZV_STYLE_ANTIALIAS;
  SetOutlineRunStyle(outline, styleBits);
  // minX and minY start at the no-ink mark, maxX and maxY at 0.
  RunState s = {0, ZV_NO_INK, ZV_NO_INK, 0, 0};
  int32_t from = 0;
  // The cache applies only when its text is a prefix of the new text and was measured with the
  // same font serial and style bits.
  bool sameRun = cache.valid && cache.serial == font->serial && cache.styleBits == styleBits &&
                 cache.length > 0 && cache.length <= length && memcmp(cache.text, text, (size_t)cache.length) == 0;
  // When the text is the same, the stored result is used and nothing is measured.
  if (sameRun && cache.length == length) {
    s = cache.after;
    from = length;
  } else if (sameRun) {
    // A longer text restarts before the cached last character, because its kerning may change.
    // After "Hel", measuring "Hello" starts at index 2 and covers "llo".
    s = cache.beforeLast;
    from = cache.length - 1;
  }
  if (from < length) {
    // The run is split in two to take the state before the final character, which the next
    // extension restarts from.
    MeasureOutlineChars(outline, text, from, length - 1, length, eightBit, &s);
    RunState beforeLast = s;
    MeasureOutlineChars(outline, text, length - 1, length, length, eightBit, &s);
    // Texts of 1024 bytes or more are not stored, and the earlier cache entry stays valid.
    if (length < ZV_EXTENT_CACHE_TEXT) {
      cache.valid = true;
      cache.serial = font->serial;
      cache.styleBits = styleBits;
      cache.length = length;
      memcpy(cache.text, text, (size_t)length);
      cache.beforeLast = beforeLast;
      cache.after = s;
    }
  }
  extent->width = (int32_t)std::clamp<int64_t>(s.width, INT32_MIN, INT32_MAX);
  extent->height = font->height;
  // Text with no ink reports 0 for minX and minY, and maxX and maxY are still 0 from the start.
  extent->minX = s.minX == ZV_NO_INK ? 0 : s.minX;
  extent->minY = s.minY == ZV_NO_INK ? 0 : s.minY;
  extent->maxX = s.maxX;
  extent->maxY = s.maxY;
}

}  // namespace

// The font service calls this on every open and free, so a serial of a freed font cannot match
// stale state.
void ClearOutlineExtentCache() { cache.valid = false; }

int MeasureFontText(zvFont* font, const char* text, int32_t length, uint32_t styleBits,
                    zvTextExtent* extent) {
  // A negative length is measured as empty text.
  if (length < 0) length = 0;
  const uint8_t* bytes = (const uint8_t*)text;
  switch (font->kind) {
    case ZV_FONT_OUTLINE:
      MeasureOutline(font, bytes, length, styleBits, extent);
      break;
    case ZV_FONT_BITMAP:
    // Bitmap and colour fonts are measured alike from their text font record.
    case ZV_FONT_IMAGE: {
      zvTextExtent e;
      TextFontExtent((const zvTextFont*)font->handle, bytes, length, &e);
      extent->width = e.width;
      extent->height = e.height;
      extent->minX = e.minX;
      extent->minY = e.minY;
      extent->maxX = e.maxX;
      extent->maxY = e.maxY;
      break;
    }
    // An unknown kind leaves the extent untouched but still returns 0.
    default:
      break;
  }
  return 0;
}
