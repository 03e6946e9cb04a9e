// Coverage masks onto the plot state's destination. Rows are scanned for
// runs of covered bytes; a run drawn at full weight without a clip shape is
// written as one fill or copy, everything else pixel by pixel.
#include <cstring>

#include "gfx/bytes.h"
#include "gfx/plane.h"
#include "gfx/plot_pixel.h"
#include "gfx/plotter.h"

namespace {

// First index in [i, end) whose byte is (nonzero ? not 0 : 0), else end.
inline int32_t SkipZeros(const uint8_t* row, int32_t i, int32_t end) {
  while (i < end && (i & 7)) {
    if (row[i]) return i;
    i++;
  }
  while (i + 8 <= end) {
    uint64_t w;
    memcpy(&w, row + i, 8);
    if (w) break;
    i += 8;
  }
  while (i < end && !row[i]) i++;
  return i;
}

inline int32_t RunEnd(const uint8_t* row, int32_t i, int32_t end, bool fullOnly) {
  // Plain coverage is 0 or 255: whole words of 255 first.
  while (i + 8 <= end) {
    uint64_t w;
    memcpy(&w, row + i, 8);
    if (w != ~(uint64_t)0) break;
    i += 8;
  }
  if (fullOnly) {
    while (i < end && row[i] == 255) i++;
  } else {
    while (i < end && row[i]) i++;
  }
  return i;
}

// Bits x0..x1-1 of a mask row set or cleared, whole bytes at once.
void SetMaskRun(uint8_t* row, int32_t x0, int32_t x1, bool on) {
  while (x0 < x1 && (x0 & 7)) SetMaskBit(row, x0++, on);
  int32_t bytes = (x1 - x0) >> 3;
  if (bytes > 0) {
    memset(row + (x0 >> 3), on ? 0xFF : 0, (size_t)bytes);
    x0 += bytes << 3;
  }
  while (x0 < x1) SetMaskBit(row, x0++, on);
}

// Replaces the pixels x0..x1-1 of row y (all visible) with the colour or the
// texture, and writes the mask bits and alpha bytes.
void ReplaceSpan(zvPlotState* s, int32_t x0, int32_t x1, int32_t y) {
  int32_t n = x1 - x0;
  int32_t bpp = s->bytesPerPixel;
  if (bpp >= 2 && bpp <= 4) {
    uint8_t* p = s->pixels + ((size_t)y * (size_t)s->rowPixels + (size_t)x0) * (size_t)bpp;
    if (s->texturePixels) {
      memcpy(p, s->texturePixels + ((size_t)y * (size_t)s->textureRowPixels + (size_t)x0) * (size_t)bpp,
             (size_t)n * (size_t)bpp);
    } else {
      uint32_t value;
      if (bpp == 3) {
        uint8_t b[3];
        int r = s->pixelFormat == PIXFMT_RGB24 ? 0 : 2;
        b[r] = (uint8_t)s->red;
        b[1] = (uint8_t)s->green;
        b[2 - r] = (uint8_t)s->blue;
        value = LoadBE24(b);
      } else {
        value = bpp == 2 ? s->nativePixel & 0xFFFF : s->nativePixel;
      }
      FillPixelRow(p, bpp, value, n);
    }
  }
  if (s->maskPlane) SetMaskRun(s->maskPlane + (size_t)y * (size_t)s->maskBytesPerRow, x0, x1, !s->clearMaskBit);
  if (s->alphaPlane) memset(s->alphaPlane + (size_t)y * (size_t)s->alphaBytesPerRow + x0, s->weight, (size_t)n);
}

// The part of row y from x0 to x1 (exclusive) that is inside the destination
// and the clip rectangle; false when none.
bool ClipSpan(const zvPlotState* s, int64_t y, int64_t* x0, int64_t* x1) {
  if (y < 0 || y >= s->limitHeight) return false;
  int64_t lo = 0, hi = s->limitWidth;
  if (s->clipOn) {
    if (y < s->clipY || y >= (int64_t)s->clipY + s->clipHeight) return false;
    if (s->clipX > lo) lo = s->clipX;
    if ((int64_t)s->clipX + s->clipWidth < hi) hi = (int64_t)s->clipX + s->clipWidth;
  }
  if (*x0 < lo) *x0 = lo;
  if (*x1 > hi) *x1 = hi;
  return *x0 < *x1;
}

}  // namespace

void CompositeCoverage(const uint8_t* data, int32_t x, int32_t y, zvPlotState* s, int32_t width, int32_t height,
                       int32_t rowStep, int32_t opaque) {
  if (!data || width < 1 || height < 1) return;
  bool shaped = s->clipOn && s->clipMask;
  for (int32_t j = 0; j < height; j++) {
    const uint8_t* row = data + (size_t)j * (size_t)rowStep;
    int64_t py = (int64_t)y + j;
    int64_t lo = x, hi = (int64_t)x + width;
    if (!ClipSpan(s, py, &lo, &hi)) continue;
    int32_t begin = (int32_t)(lo - x), end = (int32_t)(hi - x);
    int32_t i = SkipZeros(row, begin, end);
    while (i < end) {
      int32_t px = x + i;
      if (opaque) {
        int32_t stop = RunEnd(row, i, end, false);
        if (!shaped && (s->weight == 255 || s->alphaPlane)) {
          ReplaceSpan(s, px, x + stop, (int32_t)py);
        } else {
          for (int32_t k = px; k < x + stop; k++)
            if (PlotVisible(s, k, (int32_t)py)) PlotVisiblePixel(s, k, (int32_t)py);
        }
        i = stop;
      } else if (row[i] == 255 && s->opacity == 255 && !shaped) {
        int32_t stop = RunEnd(row, i, end, true);
        s->weight = 255;
        ReplaceSpan(s, px, x + stop, (int32_t)py);
        i = stop;
      } else {
        uint8_t v = row[i];
        s->weight = s->opacity == 255 ? v : v * s->opacity / 255;
        if (PlotVisible(s, px, (int32_t)py)) PlotVisiblePixel(s, px, (int32_t)py);
        i++;
      }
      i = SkipZeros(row, i, end);
    }
  }
}
