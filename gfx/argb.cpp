// ARGB arrays and their conversions to and from bitmaps.
#include "gfx/argb.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/argb_rows.h"
#include "gfx/clip.h"
#include "gfx/memory_charge.h"
#include "gfx/pixel_convert.h"
#include "gfx/plane.h"

uint8_t* AllocARGB(int32_t width, int32_t height) {
  // The size check comes first, so 32767 x 32767 (over 2^28 pixels) is refused before the 64-bit
  // byte count is charged to the memory account.
  if (!BitmapSizeAllowed(width, height)) return nullptr;
  return (uint8_t*)AllocCharged((uint64_t)width * (uint64_t)height * 4);
}

void FreeARGB(uint8_t* pixels) { FreeCharged(pixels); }

int ARGBToBitmap(const uint8_t* pixels, int32_t key, int32_t width, int32_t height,
                 zvBitmap** bitmap, zvPlane** mask) {
  // NULL pixels also report out of memory. Source rows are read as width*4 bytes, unpadded.
  zvBitmap* bm = pixels ? AllocScreenBitmap(width, height) : nullptr;
  if (!bm) return ZV_ERR_OUT_OF_MEMORY;
  WriteARGBToBitmap(pixels, 0, 0, width * 4, bm, 0, 0, width, height);
  // A key of -1 means no key; without a mask argument the key is ignored.
  if (key != -1 && mask) {
    zvPlane* m = AllocMaskPlane(bm, width, height, 1);
    // The bitmap is freed here, so a failed mask leaves nothing allocated and *bitmap is not set.
    if (!m) { DisposeBitmap(bm); return ZV_ERR_OUT_OF_MEMORY; }
    // The key is compared with the whole word, alpha byte included.
    ColorKeyToMask32(pixels, m->Planes[0], width, height, m->BytesPerRow, (uint32_t)key, width);
    *mask = m;
  }
  *bitmap = bm;
  return 0;
}

// Pen numbers of one row of a planar bitmap or an 8-bit plane; 0 outside it.
static void ReadPenRow(const zvBitmap* bm, int32_t y, int32_t width, uint8_t* pens) {
  // Cleared first, so columns past the bitmap's width and rows past its height read pen 0.
  memset(pens, 0, (size_t)width);
  if (y >= bm->Height) return;
  int32_t n = width < bm->Width ? width : bm->Width;
  if (bm->Kind == ZV_BITMAP_CHUNKY) {
    memcpy(pens, bm->Planes[0] + (size_t)y * (size_t)bm->BytesPerRow, (size_t)n);
    return;
  }
  // Plane k supplies bit k of each pen. Pixel x is bit 7-(x&7) of byte x>>3, most significant
  // first: x=10 reads byte 1, bit 5.
  for (int32_t k = 0; k < bm->Depth && k < 8; k++) {
    const uint8_t* row = bm->Planes[k] + (size_t)y * (size_t)bm->BytesPerRow;
    for (int32_t x = 0; x < n; x++) pens[x] |= (uint8_t)((row[x >> 3] >> (7 - (x & 7)) & 1) << k);
  }
}

static uint8_t* PensToARGB(const zvBitmap* bm, const uint32_t* palette, int32_t width, int32_t height,
                           int32_t ham) {
  uint8_t* out = AllocARGB(width, height);
  // One pen row buffer is reused for every output row; if either allocation fails, the other is
  // freed.
  uint8_t* pens = out ? (uint8_t*)malloc((size_t)width) : nullptr;
  if (!pens) { FreeARGB(out); return nullptr; }
  for (int32_t y = 0; y < height; y++) {
    ReadPenRow(bm, y, width, pens);
    PaletteToARGB(pens, out + (size_t)y * (size_t)width * 4, palette, width, 1, width, ham);
  }
  free(pens);
  return out;
}

uint8_t* ReadBitmapARGB(const zvBitmap* bm, int32_t width, int32_t height) {
  if (!bm) return nullptr;
  if (bm->Kind != ZV_BITMAP_PIXELS) {
    uint32_t pens[256];
    // Screen pens hold 0xRRGGBB, so these pixels get alpha 0.
    for (int32_t i = 0; i < 256; i++) pens[i] = PenColor(i);
    return PensToARGB(bm, pens, width, height, 0);
  }
  uint8_t* out = AllocARGB(width, height);
  if (!out) return nullptr;
  // Zeroed so that the part outside the bitmap reads 0.
  memset(out, 0, (size_t)width * (size_t)height * 4);
  int32_t w = width < bm->Width ? width : bm->Width;
  int32_t h = height < bm->Height ? height : bm->Height;
  for (int32_t y = 0; y < h; y++)
    PixelsToARGBRow(BitmapPixel(bm, 0, y), bm->Format, out + (size_t)y * (size_t)width * 4, w, false);
  return out;
}

uint8_t* BitmapToARGB(const zvBitmap* bm, const uint32_t* palette, int32_t width, int32_t height,
                      int32_t ham) {
  if (!bm || !palette) return nullptr;
  if (bm->Kind == ZV_BITMAP_PIXELS) return ReadBitmapARGB(bm, width, height);
  // A paletted picture has no alpha: its words carry an alpha byte of 0.
  uint32_t colours[256];
  for (int32_t i = 0; i < 256; i++) colours[i] = palette[i] & 0xFFFFFF;
  return PensToARGB(bm, colours, width, height, ham);
}

void WriteARGBToBitmap(const uint8_t* pixels, int32_t sx, int32_t sy, int32_t sourceBytesPerRow,
                       zvBitmap* dst, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!pixels || !dst || dst->Kind != ZV_BITMAP_PIXELS || sx < 0 || sy < 0) return;
  zvClipRect r;
  if (!ClipToArea(x, y, width, height, dst->Width, dst->Height, &r)) return;
  // The source start is moved by the rows and columns that clipping cut away, so source and
  // destination stay aligned. The offsets are computed in 64 bits.
  const uint8_t* src = pixels + ((int64_t)sy + r.skipY) * sourceBytesPerRow + ((int64_t)sx + r.skipX) * 4;
  for (int32_t i = 0; i < r.h; i++)
    ARGBRowToPixels(src + (int64_t)i * sourceBytesPerRow, BitmapPixel(dst, r.x, r.y + i), dst->Format, r.w);
}
