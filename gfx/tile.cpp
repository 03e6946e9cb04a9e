// Tiling a brush over a rectangle.
#include "gfx/clip.h"
#include "gfx/colour_ops.h"
#include "gfx/raster.h"

zvBrushLookup TileBrushLookup = nullptr;

void TileBitmap(zvBitmap* dst, int32_t x, int32_t y, int32_t width, int32_t height, const zvBitmap* tile,
                int32_t tileWidth, int32_t tileHeight) {
  int64_t px = x, py = y;
  zvBitmap* target = DrawDestinationArea(dst, &px, &py, width, height);
  if (!target || !tile || tileWidth <= 0 || tileHeight <= 0 || width <= 0 || height <= 0) return;
  // Columns 0 .. width / tileWidth and rows 0 .. height / tileHeight, the
  // last ones cut at the rectangle's edge; only those that reach into the
  // destination are visited.
  zvClipRect r;
  if (!ClipToArea(px, py, width, height, target->Width, target->Height, &r)) return;
  int64_t firstColumn = r.skipX / tileWidth, lastColumn = ((int64_t)r.skipX + r.w - 1) / tileWidth;
  int64_t firstRow = r.skipY / tileHeight, lastRow = ((int64_t)r.skipY + r.h - 1) / tileHeight;
  for (int64_t i = firstRow; i <= lastRow; i++) {
    int64_t top = i * tileHeight, h = height - top < tileHeight ? height - top : tileHeight;
    for (int64_t j = firstColumn; j <= lastColumn; j++) {
      int64_t left = j * tileWidth, w = width - left < tileWidth ? width - left : tileWidth;
      if (w <= 0 || h <= 0) continue;
      // Coordinates stay within the destination's reach, so they fit 32 bits.
      BlitBitmap(tile, 0, 0, dst, (int32_t)(x + left), (int32_t)(y + top), (int32_t)w, (int32_t)h);
    }
  }
}

int TileBrush(zvBitmap* dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t brushId) {
  zvBitmap* bitmap = nullptr;
  int32_t w = 0, h = 0;
  if (!TileBrushLookup || !TileBrushLookup(brushId, &bitmap, &w, &h)) return 0;
  TileBitmap(dst, x, y, width, height, bitmap, w, h);
  return 1;
}
