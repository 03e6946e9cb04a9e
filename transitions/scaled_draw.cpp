// Band-by-band scaling to the display.
#include "transitions/scaled_draw.h"

#include <algorithm>
#include <cstring>

#include "gfx/image_ops.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/store.h"

namespace {

// Rows per band: a band of a full-width row set stays in the cache.
constexpr int32_t kBandRows = 32;

// trunc(extent * 65536 / size), the step of ScaleImage's sampling.
int64_t SampleStep(int32_t extent, int32_t size) { return (int64_t)extent * 65536 / size; }

// One band row: the source row's pixels at the column offsets.
void GatherRow(const uint8_t* s, const int32_t* columns, int32_t n, int32_t bytesPerPixel, uint8_t* d) {
  switch (bytesPerPixel) {
    case 4: {
      uint32_t* out = (uint32_t*)d;
      for (int32_t j = 0; j < n; j++) memcpy(out + j, s + columns[j], 4);
      break;
    }
    case 2: {
      uint16_t* out = (uint16_t*)d;
      for (int32_t j = 0; j < n; j++) memcpy(out + j, s + columns[j], 2);
      break;
    }
    default:
      for (int32_t j = 0; j < n; j++) memcpy(d + (size_t)j * bytesPerPixel, s + columns[j], (size_t)bytesPerPixel);
      break;
  }
}

// The scaling done by ScaleImage into a new bitmap, for sources in another
// format than the screen's.
int32_t DrawScaledCopy(const zvTransitionParams* p, const zvBitmap* source, int32_t sx, int32_t sy, int32_t sw,
                       int32_t sh, int32_t dw, int32_t dh, int32_t x, int32_t y) {
  zvBitmap* scaled = nullptr;
  int32_t result = ScaleImage(source, nullptr, nullptr, sx, sy, nullptr, sw, sh, dw, dh, 0, 0, &scaled, nullptr,
                              nullptr);
  if (result != 0) return result;
  BlitToDisplay(p, scaled, 0, 0, x, y, dw, dh, dw, dh, nullptr, nullptr);
  DisposeBitmap(scaled);
  return 0;
}

}  // namespace

void DisplayBounds(const zvTransitionParams* p, int32_t* right, int32_t* bottom) {
  *right = p->destWidth;
  *bottom = p->destHeight;
  if (CurrentTarget && CurrentTarget->clipRegion) {
    const zvClipRegion* r = CurrentTarget->clipRegion;
    *right = (int32_t)std::min<int64_t>(std::max<int64_t>(*right, (int64_t)r->x + r->width), INT32_MAX);
    *bottom = (int32_t)std::min<int64_t>(std::max<int64_t>(*bottom, (int64_t)r->y + r->height), INT32_MAX);
  }
}

int32_t OpenScaler(const zvTransitionParams* p, int32_t width, zvScaler* scaler) {
  *scaler = {};
  int32_t right, bottom;
  DisplayBounds(p, &right, &bottom);
  // No band is wider than what the display shows of one row.
  const int32_t w = std::max(std::min(width, right), 1);
  scaler->band = AllocScreenBitmap(w, kBandRows);
  scaler->columns = (int32_t*)malloc((size_t)w * sizeof(int32_t));
  if (!scaler->band || !scaler->columns) {
    CloseScaler(scaler);
    return 1000;
  }
  return 0;
}

void CloseScaler(zvScaler* scaler) {
  DisposeBitmap(scaler->band);
  free(scaler->columns);
  *scaler = {};
}

int32_t DrawScaled(const zvTransitionParams* p, zvScaler* scaler, const zvBitmap* source, int32_t sx, int32_t sy,
                   int32_t sw, int32_t sh, int32_t dw, int32_t dh, int32_t x, int32_t y) {
  if (dw < 1 || dh < 1 || !source || sx < 0 || sy < 0) return 0;
  // The source rectangle is cut to the source, which sets the steps.
  sw = (int32_t)std::min<int64_t>(sw, (int64_t)source->Width - sx);
  sh = (int32_t)std::min<int64_t>(sh, (int64_t)source->Height - sy);
  if (sw < 1 || sh < 1) return 0;
  zvBitmap* band = scaler->band;
  if (source->Kind != ZV_BITMAP_PIXELS || source->Format != band->Format)
    return DrawScaledCopy(p, source, sx, sy, sw, sh, dw, dh, x, y);

  // The columns and rows that can be seen.
  int32_t right, bottom;
  DisplayBounds(p, &right, &bottom);
  const int64_t j0 = std::max<int64_t>(0, -(int64_t)x), j1 = std::min<int64_t>(dw, (int64_t)right - x);
  const int64_t i0 = std::max<int64_t>(0, -(int64_t)y), i1 = std::min<int64_t>(dh, (int64_t)bottom - y);
  if (j0 >= j1 || i0 >= i1) return 0;

  const int64_t ex = SampleStep(sw, dw), ey = SampleStep(sh, dh);
  const int32_t bpp = source->BytesPerPixel;
  const uint8_t* base = BitmapPixel(source, sx, sy);
  // Column chunks as wide as the band (one chunk unless the picture is wider
  // than the display).
  for (int64_t c0 = j0; c0 < j1; c0 += band->Width) {
    const int32_t n = (int32_t)std::min<int64_t>(band->Width, j1 - c0);
    for (int32_t j = 0; j < n; j++) scaler->columns[j] = (int32_t)(((c0 + j) * ex >> 16) * bpp);
    for (int64_t r0 = i0; r0 < i1; r0 += kBandRows) {
      const int32_t rows = (int32_t)std::min<int64_t>(kBandRows, i1 - r0);
      int64_t previous = -1;
      for (int32_t k = 0; k < rows; k++) {
        const int64_t row = (r0 + k) * ey >> 16;
        uint8_t* d = BitmapPixel(band, 0, k);
        if (row == previous) memcpy(d, d - band->BytesPerRow, (size_t)n * bpp);
        else GatherRow(base + (size_t)row * source->BytesPerRow, scaler->columns, n, bpp, d);
        previous = row;
      }
      BlitToDisplay(p, band, 0, 0, (int32_t)(x + c0), (int32_t)(y + r0), n, rows, band->Width, band->Height,
                    nullptr, nullptr);
    }
  }
  return 0;
}
