// Runs of text of one style, as the formatter lays them out, and the picture
// the run renderer makes of them.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/clip.h"
#include "objects/text_extent.h"
#include "objects/text_state.h"

struct zvTextRun {
  zvTextRun* next;
  const char* text;   // inside the formatter's tag-free copy (not NUL-terminated)
  int32_t length;
  int32_t x;          // run origin, relative to the layout's left end
  int32_t line;       // y offset of the run's line (font height x line number)
  zvTextExtent extent;
  zvTextStyle style;  // the style in force for the run
};

struct zvTextGraphics {
  zvBitmap* bitmap;       // the picture in the screen format
  zvPlane* mask;          // 1-bit mask, or null
  zvPlane* alpha;         // 8-bit alpha, or null
  int32_t offsetX, offsetY;  // top left corner relative to the layout origin (<= 0)
  int32_t visibleWidth;   // width to show
  int32_t fullWidth;      // width of the bitmap
  int32_t height;
  int32_t startX;         // the layout's start x when every run is on the first line, else 0
};

// Measures length characters with CurrentFont and widens the extent for the
// style: synthetic bold and italic, and the room edges and shadows need.
int MeasureTextRun(const char* text, int32_t length, zvTextExtent* extent, const zvTextStyle* style);

// Draws the runs into one picture (0, or 1000 when memory is short; nothing
// is kept then). align is POS_LEFT, POS_CENTER or POS_RIGHT (other values
// leave the lines as they are); widthLimit 0 means unlimited. Run x values
// may be moved (start x, alignment).
int RenderTextRuns(int32_t startX, int32_t widthLimit, int antialias, int32_t align, zvTextRun* runs,
                   zvTextGraphics* out);
void FreeTextGraphics(zvTextGraphics* graphics);

// Stamps the set pixels of the area of a 1-bit plane in a colour: the colour
// into the bitmap, then 255 - its transparency into alpha when given, else
// the bits into mask. Clipped to the source size and the target size.
void BlitTextPlane(const zvPlane* plane, zvBitmap* bitmap, zvPlane* mask, zvPlane* alpha, const zvBlitArea& area,
                   uint32_t colour);
// Writes every non-zero value v of the area of a 16-bit coverage array (rows
// of area.sourceWidth values) into the alpha plane: (255 - transparency) x v
// / 255, or v when the transparency is 0.
void WriteCoverageToAlpha(const uint16_t* coverage, zvPlane* alpha, const zvBlitArea& area, int32_t transparency);
