// 1-bit templates drawn in a pen or in an RGB colour.
#include <cstdlib>

#include "gfx/bytes.h"
#include "gfx/clip.h"
#include "gfx/masked_copy.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

// Clips a template drawing; false when nothing is left or nothing can be drawn.
static bool ClipTemplate(const zvPlane* templ, int32_t sx, int32_t sy, const zvBitmap* dst, int64_t dx,
                         int64_t dy, int32_t width, int32_t height, zvBlitRect* r) {
  // Only a planar template with a first plane is drawn, and that plane is read as the 1-bit mask;
  // ClipBlit gets both the template's size and the destination's, so the rectangle is cut to both.
  if (!templ || !dst || templ->Kind != ZV_BITMAP_PLANAR || !templ->Planes[0]) return false;
  return ClipBlit(sx, sy, templ->Width, templ->Height, dx, dy, dst->Width, dst->Height, width, height, r);
}

// Set template bits become the colour, through the masked row copy from a
// row that holds the colour in every pixel.
static void TemplateColour(const zvPlane* templ, zvBitmap* dst, const zvBlitRect& r, uint32_t colour) {
  int32_t bytes = dst->BytesPerPixel;
  // One row of r.w pixels, all of the colour, is the source for every destination row; if it
  // cannot be allocated nothing is drawn.
  uint8_t* row = (uint8_t*)malloc((size_t)r.w * (size_t)bytes);
  if (!row) return;
  FillPixelRow(row, bytes, ColorToPixel(colour, dst->Format), r.w);
  for (int32_t i = 0; i < r.h; i++) {
    // Template row r.sy + i, whose bits are read from column r.sx on by the masked copy.
    const uint8_t* m = templ->Planes[0] + (size_t)(r.sy + i) * (size_t)templ->BytesPerRow;
    MaskedCopyRowBytes(bytes, row, BitmapPixel(dst, r.dx, r.dy + i), m, r.sx, r.w);
  }
  free(row);
}

void BlitTemplatePen(const zvPlane* templ, int32_t sx, int32_t sy, zvBitmap* dst, int32_t dx, int32_t dy,
                     int32_t width, int32_t height, int32_t pen) {
  int64_t x = dx, y = dy;
  // x and y are widened to 64 bits before DrawDestinationArea may move them and hand back another
  // bitmap to draw into.
  dst = DrawDestinationArea(dst, &x, &y, width, height);
  zvBlitRect r;
  if (!ClipTemplate(templ, sx, sy, dst, x, y, width, height, &r)) return;
  // Pixel bitmaps take the pen's colour through the masked row copy; chunky and planar bitmaps are
  // set pixel by pixel below.
  if (dst->Kind == ZV_BITMAP_PIXELS) {
    TemplateColour(templ, dst, r, PenColor(pen));
    return;
  }
  for (int32_t i = 0; i < r.h; i++) {
    const uint8_t* m = templ->Planes[0] + (size_t)(r.sy + i) * (size_t)templ->BytesPerRow;
    for (int32_t j = 0; j < r.w; j++) {
      if (!MaskBit(m, r.sx + j)) continue;
      if (dst->Kind == ZV_BITMAP_CHUNKY) {
        dst->Planes[0][(size_t)(r.dy + i) * (size_t)dst->BytesPerRow + r.dx + j] = (uint8_t)pen;
        continue;
      }
      // Bit k of the pen goes to plane k, for at most eight planes: pen 5 sets planes 0 and 2 and
      // clears plane 1.
      for (int32_t k = 0; k < dst->Depth && k < 8; k++)
        SetMaskBit(dst->Planes[k] + (size_t)(r.dy + i) * (size_t)dst->BytesPerRow, r.dx + j, pen >> k & 1);
    }
  }
}

void BlitTemplateRGB(const zvPlane* templ, int32_t sx, int32_t sy, zvBitmap* dst, int32_t dx, int32_t dy,
                     int32_t width, int32_t height, uint32_t colour) {
  // A null destination is reported and nothing is drawn.
  if (!dst) {
    PrintNullDestination("ERROR! BLTTEMPLATE() CALLED WITH DST=NULL!\n");
    return;
  }
  zvBlitRect r;
  // Colours are drawn only into pixel bitmaps, and the coordinates are used as given, with no
  // DrawDestinationArea step.
  if (dst->Kind != ZV_BITMAP_PIXELS || !ClipTemplate(templ, sx, sy, dst, dx, dy, width, height, &r)) return;
  TemplateColour(templ, dst, r, colour);
}
