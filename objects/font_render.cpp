// Drawing texts into run scratch planes and bitmaps.
#include <algorithm>

#include "gfx/alpha.h"
#include "gfx/raster.h"
#include "objects/bit_rows.h"
#include "objects/font.h"
#include "objects/outline_run.h"
#include "objects/text_font.h"

namespace {

// The part of a w x h rectangle at (x, y) inside (0, 0, right, bottom).
struct Clip {
  // skipX and skipY count the source columns and rows cut off at the left and top.
  int32_t x, y, w, h, skipX, skipY;
};

// The sums are done in 64 bits, so x + w cannot overflow. With x = -3, w = 10 and right = 5, the
// result is x 0, w 5, skipX 3.
bool ClipRect(int64_t x, int64_t y, int64_t w, int64_t h, int64_t right, int64_t bottom, Clip* c) {
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  int64_t x1 = std::min(x + w, right), y1 = std::min(y + h, bottom);
  if (x0 >= x1 || y0 >= y1) return false;
  *c = {(int32_t)x0, (int32_t)y0, (int32_t)(x1 - x0), (int32_t)(y1 - y0), (int32_t)(x0 - x),
        (int32_t)(y0 - y)};
  return true;
}

// A colour font is drawn from the sheet bitmap built when it opened, through its mask.
void RenderImage(zvFont* font, zvBitmap* bitmap, zvPlane* mask, int32_t x, int32_t y,
                 const uint8_t* text, int32_t length, int32_t width, int32_t height) {
  const zvTextFont* tf = (const zvTextFont*)font->handle;
  // Without a sheet or a mask, nothing is drawn.
  if (!font->bitmap || !font->mask) return;
  int64_t pen = x;
  for (int32_t i = 0; i < length; i++) {
    int32_t g = TextFontGlyph(tf, text[i]);
    // Kerning moves the pen before the glyph and spacing after it, so clipped glyphs still
    // advance.
    pen += TextFontKern(tf, g);
    uint32_t loc = tf->CharLoc[g];
    Clip c;
    // The low 16 bits of a location are the glyph's width and the high 16 bits its x offset in the
    // sheet. Zero-width glyphs draw nothing.
    if ((loc & 0xFFFF) && ClipRect(pen, y, loc & 0xFFFF, tf->YSize, width, height, &c)) {
      int32_t sx = (int32_t)(loc >> 16) + c.skipX;
      BlitMask(font->bitmap, sx, c.skipY, bitmap, c.x, c.y, c.w, c.h, font->mask);
      // When a mask plane is given, it also receives the glyph's shape, drawn with pen 1.
      if (mask) BlitTemplatePen(font->mask, sx, c.skipY, mask, c.x, c.y, c.w, c.h, 1);
    }
    pen += TextFontSpace(tf, g);
  }
}

void RenderOutline(zvFont* font, zvBitmap* bitmap, int32_t x, int32_t y, const uint8_t* text,
                   int32_t length, uint32_t styleBits, int32_t width, int32_t height) {
  zvOutlineFont* outline = (zvOutlineFont*)font->handle;
  bool eightBit = styleBits & ZV_STYLE_ANTIALIAS;
  // 8-bit coverage goes into an 8-bit plane, 1-bit maps into a 1-bit plane.
  if (eightBit ? bitmap->Kind != ZV_BITMAP_CHUNKY : bitmap->Kind != ZV_BITMAP_PLANAR) return;
  // Clipping uses the smaller of the given area and the bitmap.
  int64_t right = std::min(width, bitmap->Width), bottom = std::min(height, bitmap->Height);
  // Adding the baseline to y gives the row that glyph map origins are placed against.
  int64_t top = (int64_t)y + outline->baseline;
  SetOutlineRunStyle(outline, styleBits);
  int64_t pen = x;
  for (int32_t i = 0; i < length; i++) {
    if (text[i] == ' ') {
      pen += OutlineSpaceStep(outline);
      continue;
    }
    int32_t kern;
    const zvGlyphMap* m = OutlineRunGlyph(outline, text, i, length, eightBit, &kern);
    if (!m) continue;
    Clip c;
    // Only the inked rectangle of the glyph map is placed and clipped.
    if (ClipRect(pen - m->X0 + m->BlackLeft, top - m->Y0 + m->BlackTop, m->BlackWidth, m->BlackHeight,
                 right, bottom, &c)) {
      int32_t sx = m->BlackLeft + c.skipX, sy = m->BlackTop + c.skipY;
      if (eightBit) {
        zvAlphaCombineJob job = {m->BitMap, sx, sy, bitmap->Planes[0], c.x, c.y, c.w, c.h,
                                 m->BMModulo, bitmap->BytesPerRow, 1, 0};
        CombineAlphaPlanes(&job);
      } else {
        // The source starts at row sy of the 1-bit map. The glyph is ORed in, so overlapping
        // glyphs merge.
        OrBitRect(m->BitMap + (size_t)sy * (size_t)m->BMModulo, (uint32_t)m->BMModulo, (uint32_t)sx,
                  bitmap->Planes[0], bitmap->BytesPerRow, c.x, c.y, c.w, c.h);
      }
    }
    // The pen advances even for glyphs that were clipped away.
    pen += OutlineGlyphStep(m, kern);
  }
}

}  // namespace

int RenderFontText(zvFont* font, zvBitmap* bitmap, zvPlane* mask, int32_t x, int32_t y,
                   const char* text, int32_t length, uint32_t styleBits, int32_t width,
                   int32_t height) {
  // A null font or bitmap, a bitmap without a first plane, or empty text draws nothing and still
  // returns 0.
  if (!font || !bitmap || !bitmap->Planes[0] || length <= 0) return 0;
  const uint8_t* bytes = (const uint8_t*)text;
  switch (font->kind) {
    case ZV_FONT_BITMAP:
      TextFontDraw((const zvTextFont*)font->handle, bitmap, x, y, bytes, length, width, height);
      break;
    case ZV_FONT_IMAGE:
      RenderImage(font, bitmap, mask, x, y, bytes, length, width, height);
      break;
    case ZV_FONT_OUTLINE:
      RenderOutline(font, bitmap, x, y, bytes, length, styleBits, width, height);
      break;
    default:
      break;
  }
  return 0;
}
