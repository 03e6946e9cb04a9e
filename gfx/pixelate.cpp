// Block pixelation: every block takes the pixel at its top-left corner.
//
// The first row of a band of blocks is built pixel by pixel, the band's
// other rows are copies of it, block by block where a transparent block
// must keep what the destination had.
#include <cstring>

#include "gfx/bytes.h"
#include "gfx/mask_range.h"
#include "gfx/plane.h"
#include "gfx/transition_pixels.h"

template <int BYTES>
static void Pixelate(const zvPixelateJob* job) {
  const int32_t w = job->width, h = job->height, b = job->blockSize < 1 ? 1 : job->blockSize;
  if (w <= 0 || h <= 0 || !job->sourcePixels || !job->destPixels) return;
  const size_t sstride = (size_t)job->sourceRowPixels * BYTES, dstride = (size_t)job->destRowPixels * BYTES;
  const bool planes = job->sourceMask || job->sourceAlpha;
  if (b == 1 && !planes && !job->destMask && !job->destAlpha) {
    for (int32_t y = 0; y < h; y++)
      memcpy(job->destPixels + (size_t)y * dstride, job->sourcePixels + (size_t)y * sstride, (size_t)w * BYTES);
    return;
  }
  for (int32_t y = 0; y < h; y += b) {
    int32_t rows = h - y < b ? h - y : b;
    const uint8_t* s = job->sourcePixels + (size_t)y * sstride;
    const uint8_t* sm = job->sourceMask ? job->sourceMask + (size_t)y * (size_t)job->sourceMaskBytesPerRow : nullptr;
    const uint8_t* sa = job->sourceAlpha ? job->sourceAlpha + (size_t)y * (size_t)job->sourceAlphaBytesPerRow : nullptr;
    uint8_t* first = job->destPixels + (size_t)y * dstride;
    for (int32_t x = 0; x < w; x += b) {
      int32_t cols = w - x < b ? w - x : b;
      bool visible = (!sm || MaskBit(sm, x)) && (!sa || sa[x] != 0);
      for (int32_t i = 0; i < rows; i++) {
        if (job->destMask) SetMaskRange(job->destMask + (size_t)(y + i) * (size_t)job->destMaskBytesPerRow, x, cols, visible);
        if (job->destAlpha && (visible || !job->destMask))
          memset(job->destAlpha + (size_t)(y + i) * (size_t)job->destAlphaBytesPerRow + x, visible && sa ? sa[x] : 0,
                 (size_t)cols);
      }
      if (!visible) continue;
      FillPixelRow(first + (size_t)x * BYTES, BYTES, LoadPixelValue(s + (size_t)x * BYTES, BYTES), cols);
      if (!planes) continue;
      for (int32_t i = 1; i < rows; i++)
        memcpy(first + (size_t)i * dstride + (size_t)x * BYTES, first + (size_t)x * BYTES, (size_t)cols * BYTES);
    }
    // Without transparency the band's rows are whole copies of its first row.
    if (!planes)
      for (int32_t i = 1; i < rows; i++) memcpy(first + (size_t)i * dstride, first, (size_t)w * BYTES);
  }
}

void PixelateBlocks32(const zvPixelateJob* job) { Pixelate<4>(job); }
void PixelateBlocks24(const zvPixelateJob* job) { Pixelate<3>(job); }
void PixelateBlocks16(const zvPixelateJob* job) { Pixelate<2>(job); }
