// Rectangle fills in an RGB colour or a pen.
#include <cstring>

#include "gfx/bytes.h"
#include "gfx/clip.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

void FillPixelRow(uint8_t* row, int32_t bytesPerPixel, uint32_t value, int32_t n) {
  // The row size is computed before n is checked, but nothing is written for n of 0 or less.
  size_t bytes = (size_t)bytesPerPixel, rowBytes = (size_t)n * bytes;
  if (n <= 0) return;
  StorePixelValue(row, bytesPerPixel, value);
  // The filled part doubles on each pass by copying from the row's start, and the source and
  // destination never overlap: for n = 5 at 4 bytes the copies are 4, 8 and then 4 bytes.
  for (size_t done = bytes; done < rowBytes; done *= 2)
    memcpy(row + done, row, done < rowBytes - done ? done : rowBytes - done);
}

// Fills a clipped rectangle of a pixel bitmap with one native pixel value:
// the first row, then the others copied from it.
static void FillPixels(zvBitmap* dst, const zvClipRect& r, uint32_t pixel) {
  uint8_t* first = BitmapPixel(dst, r.x, r.y);
  FillPixelRow(first, dst->BytesPerPixel, pixel, r.w);
  // Each later row is copied from the first finished row instead of being filled again.
  for (int32_t i = 1; i < r.h; i++) memcpy(BitmapPixel(dst, r.x, r.y + i), first, (size_t)r.w * dst->BytesPerPixel);
}

void FillRectRGB(zvBitmap* dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
  int64_t px = x, py = y;
  // The position is widened to 64 bits before DrawDestinationArea, which may hand back another
  // bitmap and move the position.
  dst = DrawDestinationArea(dst, &px, &py, width, height);
  zvClipRect r;
  // An RGB colour is only drawn into pixel bitmaps; other kinds draw nothing.
  if (!dst || dst->Kind != ZV_BITMAP_PIXELS) return;
  // Nothing is drawn when the clipped rectangle is empty.
  if (!ClipToArea(px, py, width, height, dst->Width, dst->Height, &r)) return;
  FillPixels(dst, r, ColorToPixel(colour, dst->Format));
}

void FillRectPen(zvBitmap* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pen) {
  int64_t px = x, py = y;
  dst = DrawDestinationArea(dst, &px, &py, width, height);
  zvClipRect r;
  if (!dst || !ClipToArea(px, py, width, height, dst->Width, dst->Height, &r)) return;
  switch (dst->Kind) {
    case ZV_BITMAP_PIXELS:
      FillPixels(dst, r, ColorToPixel(PenColor(pen), dst->Format));
      break;
    case ZV_BITMAP_CHUNKY:
      // Chunky bitmaps store one byte per pixel, so only the low byte of the pen is written.
      for (int32_t i = 0; i < r.h; i++)
        memset(dst->Planes[0] + (size_t)(r.y + i) * (size_t)dst->BytesPerRow + r.x, pen & 0xFF, (size_t)r.w);
      break;
    case ZV_BITMAP_PLANAR:
      // Planar bitmaps get bit k of the pen in plane k, for at most eight planes, one bit at a
      // time.
      for (int32_t k = 0; k < dst->Depth && k < 8; k++)
        for (int32_t i = 0; i < r.h; i++) {
          uint8_t* row = dst->Planes[k] + (size_t)(r.y + i) * (size_t)dst->BytesPerRow;
          for (int32_t j = 0; j < r.w; j++) SetMaskBit(row, r.x + j, pen >> k & 1);
        }
      break;
    default:
      break;
  }
}
