// The extent of a run: the font's measure, widened for the style.
#include "objects/font.h"
#include "objects/text_run.h"

// Starts from an all-zero extent, so with no current font it returns 0 and leaves every field at
// zero. Otherwise it takes the font's own measure and widens it for synthetic styles, edges and
// shadows.
int MeasureTextRun(const char* text, int32_t length, zvTextExtent* extent, const zvTextStyle* style) {
  *extent = {};
  zvFont* font = CurrentFont;
  if (!font) return 0;
  int error = MeasureFontText(font, text, length, style->styleBits, extent);
  if (error) return error;
  extent->height = font->height;
  uint32_t bits = style->styleBits;
  // Synthetic bold draws each pixel again one column to the right, so the ink ends one column
  // further. This is skipped when the font has real bold or the text is antialiased.
  if ((bits & ZV_STYLE_BOLD) && !HasFontStyle(font, ZV_STYLE_BOLD) && !(bits & ZV_STYLE_ANTIALIAS))
    extent->maxX += 1;
  if ((bits & ZV_STYLE_ITALIC) && !HasFontStyle(font, ZV_STYLE_ITALIC)) {
    // The shear moves row j by floor((baseline - j - 1) / 2): rounding up
    // leaves room for the rows that lean furthest either way.
    int32_t above = font->baseline > 0 ? font->baseline : 0;
    int32_t below = font->height - font->baseline > 0 ? font->height - font->baseline : 0;
    // Example: with baseline 12 and height 16, above is 12 and below is 4, so maxX grows by 6 and
    // minX drops by 2.
    extent->maxX += (above + 1) / 2;
    extent->minX -= (below + 1) / 2;
  }
  // boxWidth is the larger of the advance width and the ink's right end plus one.
  extent->boxWidth = extent->maxX < extent->width ? extent->width : extent->maxX + 1;
  // An edge grows the box by edgeSize on all four sides. A shadow then adds its distance on the
  // side or sides it falls toward.
  if (bits & ZV_STYLE_EDGE) {
    extent->extraLeft = extent->extraTop = -style->edgeSize;
    extent->extraRight = extent->extraBottom = style->edgeSize;
  }
  if (bits & ZV_STYLE_SHADOW) {
    int32_t d = style->shadowDistance;
    switch (style->shadowDirection) {
      case ZV_SHADOW_NORTH: extent->extraTop -= d; break;
      case ZV_SHADOW_NORTHEAST: extent->extraRight += d; extent->extraTop -= d; break;
      case ZV_SHADOW_EAST: extent->extraRight += d; break;
      case ZV_SHADOW_SOUTH: extent->extraBottom += d; break;
      case ZV_SHADOW_SOUTHWEST: extent->extraLeft -= d; extent->extraBottom += d; break;
      case ZV_SHADOW_WEST: extent->extraLeft -= d; break;
      case ZV_SHADOW_NORTHWEST: extent->extraLeft -= d; extent->extraTop -= d; break;
      // The default covers south-east and any direction outside 0..7.
      default: extent->extraRight += d; extent->extraBottom += d; break;
    }
  }
  return 0;
}
