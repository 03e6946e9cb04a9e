// Plain and masked rectangle copies.
#include <cstdlib>
#include <cstring>

#include "gfx/argb_rows.h"
#include "gfx/clip.h"
#include "gfx/masked_copy.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

static void CopyPixelRows(const zvBitmap* src, zvBitmap* dst, const zvBlitRect& r) {
  // Both formats are equal here, so the destination's bytes per pixel also measures the source
  // row.
  size_t rowBytes = (size_t)r.w * (size_t)dst->BytesPerPixel;
  // Bottom-up when copying downwards inside one bitmap; memmove covers
  // overlaps within a row.
  bool up = src == dst && r.dy > r.sy;
  for (int32_t k = 0; k < r.h; k++) {
    // Copying downwards within one bitmap takes rows from the bottom, so each source row is read
    // before a destination row overwrites it.
    int32_t i = up ? r.h - 1 - k : k;
    memmove(BitmapPixel(dst, r.dx, r.dy + i), BitmapPixel(src, r.sx, r.sy + i), rowBytes);
  }
}

// Pixels of another format go through one row of ARGB words.
static void ConvertPixelRows(const zvBitmap* src, zvBitmap* dst, const zvBlitRect& r) {
  // One ARGB buffer of 4 bytes per pixel is reused for every row. If it cannot be allocated,
  // nothing is copied.
  uint8_t* argb = (uint8_t*)malloc((size_t)r.w * 4);
  if (!argb) return;
  for (int32_t i = 0; i < r.h; i++) {
    PixelsToARGBRow(BitmapPixel(src, r.sx, r.sy + i), src->Format, argb, r.w, true);
    ARGBRowToPixels(argb, BitmapPixel(dst, r.dx, r.dy + i), dst->Format, r.w);
  }
  free(argb);
}

// Copies bit by bit. up reverses the row order and backwards the column order, so an overlapping
// copy within one plane reads each bit before it is overwritten.
static void CopyPlaneBits(const uint8_t* s, int32_t sBytesPerRow, uint8_t* d, int32_t dBytesPerRow,
                          const zvBlitRect& r, bool up, bool backwards) {
  for (int32_t k = 0; k < r.h; k++) {
    int32_t i = up ? r.h - 1 - k : k;
    const uint8_t* sr = s + (size_t)(r.sy + i) * (size_t)sBytesPerRow;
    uint8_t* dr = d + (size_t)(r.dy + i) * (size_t)dBytesPerRow;
    for (int32_t n = 0; n < r.w; n++) {
      int32_t j = backwards ? r.w - 1 - n : n;
      SetMaskBit(dr, r.dx + j, MaskBit(sr, r.sx + j));
    }
  }
}

void BlitBitmap(const zvBitmap* src, int32_t sx, int32_t sy, zvBitmap* dst, int32_t dx, int32_t dy,
                int32_t width, int32_t height) {
  // The coordinates are widened to 64 bits. DrawDestinationArea returns the bitmap to draw into
  // and may change x and y through their pointers.
  int64_t x = dx, y = dy;
  dst = DrawDestinationArea(dst, &x, &y, width, height);
  // Copies happen only between bitmaps of the same kind; otherwise the call does nothing.
  if (!src || !dst || src->Kind != dst->Kind) return;
  zvBlitRect r;
  if (!ClipBlit(sx, sy, src->Width, src->Height, x, y, dst->Width, dst->Height, width, height, &r)) return;
  bool up = src == dst && r.dy > r.sy;
  switch (src->Kind) {
    case ZV_BITMAP_PIXELS:
      if (src->Format == dst->Format) CopyPixelRows(src, dst, r);
      else ConvertPixelRows(src, dst, r);
      break;
    case ZV_BITMAP_PLANAR:
      // Only the planes both bitmaps have are copied; further destination planes are left as they
      // are.
      for (int32_t k = 0; k < src->Depth && k < dst->Depth; k++)
        CopyPlaneBits(src->Planes[k], src->BytesPerRow, dst->Planes[k], dst->BytesPerRow, r, up,
                      src == dst && r.dx > r.sx);
      break;
    case ZV_BITMAP_CHUNKY:
      // Chunky bitmaps keep one byte per pixel in plane 0, so offsets are in bytes. memmove covers
      // overlap within a row, and up covers overlap between rows.
      for (int32_t k = 0; k < r.h; k++) {
        int32_t i = up ? r.h - 1 - k : k;
        memmove(dst->Planes[0] + (size_t)(r.dy + i) * (size_t)dst->BytesPerRow + r.dx,
                src->Planes[0] + (size_t)(r.sy + i) * (size_t)src->BytesPerRow + r.sx, (size_t)r.w);
      }
      break;
    default:
      break;
  }
}

void BlitMask(const zvBitmap* src, int32_t sx, int32_t sy, zvBitmap* dst, int32_t dx, int32_t dy,
              int32_t width, int32_t height, const zvPlane* mask) {
  // Only a missing destination is reported; every other missing or unsuited input returns
  // silently.
  if (!dst) {
    PrintNullDestination("ERROR! BLTMASK() CALLED WITH DST=NULL!\n");
    return;
  }
  if (!src || !mask || src->Kind != ZV_BITMAP_PIXELS || dst->Kind != ZV_BITMAP_PIXELS) return;
  if (mask->Kind != ZV_BITMAP_PLANAR || !mask->Planes[0]) return;
  zvBlitRect r;
  if (!ClipBlit(sx, sy, src->Width, src->Height, dx, dy, dst->Width, dst->Height, width, height, &r)) return;
  // The mask is read at source coordinates, so the copy is also narrowed to the mask's size.
  if (!ClipBlitSource(&r, mask->Width, mask->Height)) return;
  int32_t bytes = dst->BytesPerPixel;
  // A row of another format, or of the same bitmap, is first put in a buffer.
  bool buffered = src->Format != dst->Format || src == dst;
  uint8_t* row = nullptr;
  uint8_t* argb = nullptr;
  if (buffered) {
    // Both buffers take 4 bytes per pixel, enough for any pixel size the row holds.
    row = (uint8_t*)malloc((size_t)r.w * 4);
    argb = (uint8_t*)malloc((size_t)r.w * 4);
    if (!row || !argb) { free(row); free(argb); return; }
  }
  bool up = src == dst && r.dy > r.sy;
  for (int32_t k = 0; k < r.h; k++) {
    int32_t i = up ? r.h - 1 - k : k;
    const uint8_t* s = BitmapPixel(src, r.sx, r.sy + i);
    if (buffered) {
      if (src->Format == dst->Format) {
        memcpy(row, s, (size_t)r.w * (size_t)bytes);
      } else {
        PixelsToARGBRow(s, src->Format, argb, r.w, true);
        ARGBRowToPixels(argb, row, dst->Format, r.w);
      }
      s = row;
    }
    // The mask row follows the source row, and its bit column starts at r.sx.
    const uint8_t* m = mask->Planes[0] + (size_t)(r.sy + i) * (size_t)mask->BytesPerRow;
    MaskedCopyRowBytes(bytes, s, BitmapPixel(dst, r.dx, r.dy + i), m, r.sx, r.w);
  }
  free(row);
  free(argb);
}

// Does nothing: every copy here has finished by the time it returns.
void WaitBlitter() {}
