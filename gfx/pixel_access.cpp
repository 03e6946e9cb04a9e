// Single pixels: reading a colour or pen, plotting.
#include "gfx/bytes.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

// Takes 64-bit coordinates so that PlotPixel can test the values DrawDestinationArea gave back
// before they are narrowed to int32_t.
static bool Inside(const zvBitmap* bm, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < bm->Width && y < bm->Height;
}

// The pen number of a planar bitmap's or 8-bit plane's pixel.
static uint32_t PlanePen(const zvBitmap* bm, int32_t x, int32_t y) {
  // A chunky bitmap holds one byte per pixel in plane 0, and that byte is the pen.
  if (bm->Kind == ZV_BITMAP_CHUNKY) return bm->Planes[0][(size_t)y * (size_t)bm->BytesPerRow + x];
  uint32_t pen = 0;
  // Bit x of the row in plane k becomes bit k of the pen, with at most eight planes; for example,
  // bits 1, 0 and 1 in planes 0 to 2 give pen 5.
  for (int32_t k = 0; k < bm->Depth && k < 8; k++)
    pen |= (uint32_t)MaskBit(bm->Planes[k] + (size_t)y * (size_t)bm->BytesPerRow, x) << k;
  return pen;
}

uint32_t ReadPixelColor(const zvBitmap* bm, int32_t x, int32_t y, int penFlag) {
  if (!bm || !Inside(bm, x, y)) return 0;
  if (bm->Kind != ZV_BITMAP_PIXELS) {
    uint32_t pen = PlanePen(bm, x, y);
    return penFlag ? pen : PenColor((int32_t)pen);
  }
  uint32_t pixel = LoadPixelValue(BitmapPixel(bm, x, y), bm->BytesPerPixel);
  if (!penFlag) return PixelToColor(pixel, bm->Format);
  // The alpha byte and the unused bit of 15-bit words do not count.
  uint32_t mask = ColorToPixel(0xFFFFFF, bm->Format);
  // The lowest pen whose colour converts to the same native value wins, so equal palette colours
  // report the smaller pen; no match also gives 0.
  for (int32_t pen = 0; pen < 256; pen++)
    if (ColorToPixel(PenColor(pen), bm->Format) == (pixel & mask)) return (uint32_t)pen;
  return 0;
}

void PlotPixel(zvBitmap* dst, int32_t x, int32_t y, uint32_t colour, int penFlag) {
  int64_t px = x, py = y;
  // The coordinates are passed by address, and the returned bitmap is the one written from here
  // on.
  dst = DrawDestinationArea(dst, &px, &py, 1, 1);
  if (!dst || !Inside(dst, px, py)) return;
  int32_t ix = (int32_t)px, iy = (int32_t)py;
  switch (dst->Kind) {
    case ZV_BITMAP_PIXELS: {
      uint32_t rgb = penFlag ? PenColor((int32_t)colour) : colour;
      StorePixelValue(BitmapPixel(dst, ix, iy), dst->BytesPerPixel, ColorToPixel(rgb, dst->Format));
      break;
    }
    // Chunky and planar bitmaps take only pens, so an RGB colour with penFlag 0 writes nothing;
    // chunky keeps the pen's low byte.
    case ZV_BITMAP_CHUNKY:
      if (penFlag) dst->Planes[0][(size_t)iy * (size_t)dst->BytesPerRow + ix] = (uint8_t)colour;
      break;
    case ZV_BITMAP_PLANAR:
      // Bit k of the pen sets or clears the pixel's bit in plane k.
      if (penFlag)
        for (int32_t k = 0; k < dst->Depth && k < 8; k++)
          SetMaskBit(dst->Planes[k] + (size_t)iy * (size_t)dst->BytesPerRow, ix, colour >> k & 1);
      break;
    default:
      break;
  }
}
