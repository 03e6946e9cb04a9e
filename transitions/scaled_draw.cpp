// Band-by-band scaling to the display.
#include "transitions/scaled_draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/store.h"

namespace {

// Rows per band: a band of a full-width row set stays in the cache.
constexpr int32_t kBandRows = 32;

// trunc(extent * 65536 / size), the step of ScaleImage's sampling.
int64_t SampleStep(int32_t extent, int32_t size) { return (int64_t)extent * 65536 / size; }

// One band row: the source row's pixels at the source columns.
void GatherPixels(const uint8_t* s, const int32_t* columns, int32_t n, int32_t bytesPerPixel, uint8_t* d) {
  switch (bytesPerPixel) {
    case 4: {
      const uint32_t* in = (const uint32_t*)s;
      uint32_t* out = (uint32_t*)d;
      for (int32_t j = 0; j < n; j++) memcpy(out + j, in + columns[j], 4);
      break;
    }
    case 2: {
      const uint16_t* in = (const uint16_t*)s;
      uint16_t* out = (uint16_t*)d;
      for (int32_t j = 0; j < n; j++) memcpy(out + j, in + columns[j], 2);
      break;
    }
    default:
      for (int32_t j = 0; j < n; j++)
        memcpy(d + (size_t)j * bytesPerPixel, s + (size_t)columns[j] * bytesPerPixel, (size_t)bytesPerPixel);
      break;
  }
}

// One band row of mask bits: bit first + columns[j] of the source row.
void GatherBits(const uint8_t* s, int32_t first, const int32_t* columns, int32_t n, uint8_t* d) {
  for (int32_t j = 0; j < n; j += 8) {
    uint8_t byte = 0;
    for (int32_t k = 0; k < 8 && j + k < n; k++) byte |= (uint8_t)(MaskBit(s, first + columns[j + k]) << (7 - k));
    d[j >> 3] = byte;
  }
}

void GatherBytes(const uint8_t* s, const int32_t* columns, int32_t n, uint8_t* d) {
  for (int32_t j = 0; j < n; j++) d[j] = s[columns[j]];
}

void CopyRowAbove(const zvPlane* plane, int32_t k, size_t bytes) {
  uint8_t* d = plane->Planes[0] + (size_t)k * plane->BytesPerRow;
  memcpy(d, d - plane->BytesPerRow, bytes);
}

// Whether the planes are read as ScaleImage reads them: a mask whose rows
// hold the rectangle, an alpha channel whose rows do.
bool MaskCovers(const zvPlane* mask, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  return mask->Planes[0] && mask->Kind == ZV_BITMAP_PLANAR && (int64_t)mask->BytesPerRow * 8 >= (int64_t)sx + sw &&
         mask->Height >= (int64_t)sy + sh;
}

bool AlphaCovers(const zvPlane* alpha, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  return alpha->Planes[0] && alpha->BytesPerRow >= (int64_t)sx + sw &&
         ((int64_t)sy + sh - 1) * alpha->BytesPerRow + sx + sw <= (int64_t)alpha->BytesPerRow * alpha->Height;
}

// ScaleImage into a new bitmap (with new planes), drawn and freed: for
// sources in another format than the screen's and planes the bands do not
// read.
int32_t DrawScaledCopy(const zvTransitionParams* p, const zvScaledDraw& d) {
  zvBitmap* scaled = nullptr;
  zvPlane* scaledMask = nullptr;
  zvPlane* scaledAlpha = nullptr;
  int32_t result = ScaleImage({.source = d.source, .sourceMask = d.mask, .sourceAlpha = d.alpha, .sx = d.sx,
                               .sy = d.sy, .sourceWidth = d.sw, .sourceHeight = d.sh, .destWidth = d.dw,
                               .destHeight = d.dh, .outBitmap = &scaled, .outMask = &scaledMask,
                               .outAlpha = &scaledAlpha});
  zvOwnedBitmap heldBitmap(scaled);
  zvOwnedMask heldMask(scaledMask);
  zvOwnedPlane heldAlpha(scaledAlpha);
  if (result != 0) return result;
  BlitToDisplay(p, {.source = scaled, .dx = d.x, .dy = d.y, .width = d.dw, .height = d.dh, .sourceWidth = d.dw,
                    .sourceHeight = d.dh, .mask = scaledMask, .alpha = scaledAlpha});
  return 0;
}

// The display's drawing bounds: the target's size, or further where a clip
// region reaches beyond it.
void DisplayBounds(const zvTransitionParams* p, int64_t* right, int64_t* bottom) {
  *right = p->destWidth;
  *bottom = p->destHeight;
  if (CurrentTarget && CurrentTarget->clipRegion) {
    const zvClipRegion* r = CurrentTarget->clipRegion;
    *right = std::max<int64_t>(*right, (int64_t)r->x + r->width);
    *bottom = std::max<int64_t>(*bottom, (int64_t)r->y + r->height);
  }
}

}  // namespace

int32_t OpenScaler(const zvTransitionParams* p, int32_t width, zvScaler* scaler) {
  *scaler = {};
  int64_t right, bottom;
  DisplayBounds(p, &right, &bottom);
  // No band is wider than what the display shows of one row.
  const int32_t w = (int32_t)std::max<int64_t>(std::min<int64_t>(width, right), 1);
  scaler->band = AllocScreenBitmap(w, kBandRows);
  scaler->columns = (int32_t*)malloc((size_t)w * sizeof(int32_t));
  bool ok = scaler->band && scaler->columns;
  if (ok && p->newMask) ok = (scaler->bandMask = AllocMaskPlane(scaler->band, w, kBandRows, 1)) != nullptr;
  if (ok && p->newAlpha) ok = (scaler->bandAlpha = AllocChunkyPlane(w, kBandRows, 1)) != nullptr;
  if (!ok) {
    CloseScaler(scaler);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  return 0;
}

void CloseScaler(zvScaler* scaler) {
  DisposeBitmap(scaler->band);
  FreeMaskPlane(scaler->bandMask);
  FreePlane(scaler->bandAlpha);
  free(scaler->columns);
  *scaler = {};
}

int32_t DrawScaled(const zvTransitionParams* p, zvScaler* scaler, const zvScaledDraw& d) {
  const zvBitmap* source = d.source;
  const zvPlane* mask = d.mask;
  const zvPlane* alpha = d.alpha;
  const int32_t sx = d.sx, sy = d.sy, dw = d.dw, dh = d.dh, x = d.x, y = d.y;
  int32_t sw = d.sw, sh = d.sh;
  if (dw < 1 || dh < 1 || !source || sx < 0 || sy < 0) return 0;
  // The source rectangle is cut to the source, which sets the steps.
  sw = (int32_t)std::min<int64_t>(sw, (int64_t)source->Width - sx);
  sh = (int32_t)std::min<int64_t>(sh, (int64_t)source->Height - sy);
  if (sw < 1 || sh < 1) return 0;
  if (mask) alpha = nullptr;  // a mask wins
  zvBitmap* band = scaler->band;
  const bool bandsFit = source->Kind == ZV_BITMAP_PIXELS && source->Format == band->Format &&
                        (!mask || (scaler->bandMask && MaskCovers(mask, sx, sy, sw, sh))) &&
                        (!alpha || (scaler->bandAlpha && AlphaCovers(alpha, sx, sy, sw, sh)));
  if (!bandsFit)
    return DrawScaledCopy(p, {.source = source, .mask = mask, .alpha = alpha, .sx = sx, .sy = sy, .sw = sw,
                              .sh = sh, .dw = dw, .dh = dh, .x = x, .y = y});

  // The columns and rows that can be seen.
  int64_t right, bottom;
  DisplayBounds(p, &right, &bottom);
  const int64_t j0 = std::max<int64_t>(0, -(int64_t)x), j1 = std::min<int64_t>(dw, right - x);
  const int64_t i0 = std::max<int64_t>(0, -(int64_t)y), i1 = std::min<int64_t>(dh, bottom - y);
  if (j0 >= j1 || i0 >= i1) return 0;

  const int64_t ex = SampleStep(sw, dw), ey = SampleStep(sh, dh);
  const int32_t bpp = source->BytesPerPixel;
  const zvPlane* bandMask = mask ? scaler->bandMask : nullptr;
  const zvPlane* bandAlpha = alpha ? scaler->bandAlpha : nullptr;
  // Column chunks as wide as the band (one chunk unless the picture is wider
  // than the display).
  for (int64_t c0 = j0; c0 < j1; c0 += band->Width) {
    const int32_t n = (int32_t)std::min<int64_t>(band->Width, j1 - c0);
    for (int32_t j = 0; j < n; j++) scaler->columns[j] = (int32_t)((c0 + j) * ex >> 16);
    for (int64_t r0 = i0; r0 < i1; r0 += kBandRows) {
      const int32_t rows = (int32_t)std::min<int64_t>(kBandRows, i1 - r0);
      int64_t previous = -1;
      for (int32_t k = 0; k < rows; k++) {
        const int64_t row = sy + ((r0 + k) * ey >> 16);
        if (row == previous) {
          // A magnified row again: the band row above.
          memcpy(BitmapPixel(band, 0, k), BitmapPixel(band, 0, k - 1), (size_t)n * bpp);
          if (bandMask) CopyRowAbove(bandMask, k, ((size_t)n + 7) >> 3);
          if (bandAlpha) CopyRowAbove(bandAlpha, k, (size_t)n);
          continue;
        }
        previous = row;
        GatherPixels(BitmapPixel(source, sx, (int32_t)row), scaler->columns, n, bpp, BitmapPixel(band, 0, k));
        if (bandMask)
          GatherBits(mask->Planes[0] + (size_t)row * mask->BytesPerRow, sx, scaler->columns, n,
                     bandMask->Planes[0] + (size_t)k * bandMask->BytesPerRow);
        if (bandAlpha)
          GatherBytes(alpha->Planes[0] + (size_t)row * alpha->BytesPerRow + sx, scaler->columns, n,
                      bandAlpha->Planes[0] + (size_t)k * bandAlpha->BytesPerRow);
      }
      BlitToDisplay(p, {.source = band, .dx = (int32_t)(x + c0), .dy = (int32_t)(y + r0), .width = n,
                        .height = rows, .sourceWidth = band->Width, .sourceHeight = band->Height, .mask = bandMask,
                        .alpha = bandAlpha});
    }
  }
  return 0;
}
