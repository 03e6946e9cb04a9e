// Mirroring of locked pixels with their mask and alpha channel, in place.
#include <cstring>

#include "gfx/geometry.h"
#include "gfx/plane.h"

// Pixels are swapped pairwise from both ends toward the middle; the middle pixel of an odd width
// stays, and a width of 1 swaps nothing.
template <int BYTES>
static void MirrorRow(uint8_t* row, int32_t width) {
  uint8_t* a = row;
  uint8_t* b = row + (size_t)(width - 1) * BYTES;
  for (; a < b; a += BYTES, b -= BYTES) {
    uint8_t t[BYTES];
    memcpy(t, a, BYTES);
    memcpy(a, b, BYTES);
    memcpy(b, t, BYTES);
  }
}

// Any length is swapped in chunks of up to 256 bytes through a stack buffer.
static void SwapBytes(uint8_t* a, uint8_t* b, size_t n) {
  uint8_t t[256];
  while (n > 0) {
    size_t k = n < sizeof t ? n : sizeof t;
    memcpy(t, a, k);
    memcpy(a, b, k);
    memcpy(b, t, k);
    a += k; b += k; n -= k;
  }
}

static void MirrorLeftRight(const zvFlipJob* job) {
  int32_t w = job->width;
  for (int32_t i = 0; i < job->height; i++) {
    // Rows are rowPixels apart, which may be wider than the mirrored width.
    uint8_t* row = job->pixels + (size_t)i * (size_t)job->rowPixels * (size_t)job->bytesPerPixel;
    switch (job->bytesPerPixel) {
      case 4: MirrorRow<4>(row, w); break;
      case 3: MirrorRow<3>(row, w); break;
      case 2: MirrorRow<2>(row, w); break;
      // Other pixel sizes leave the pixels alone, but the mask and alpha rows are still mirrored.
      default: break;
    }
    // The mask row is copied out first because its bits are read in the old order while being
    // rewritten in place; without a buffer the mask is left as it is.
    if (job->mask && job->maskRowBuffer) {
      uint8_t* m = job->mask + (size_t)i * (size_t)job->maskBytesPerRow;
      memcpy(job->maskRowBuffer, m, (size_t)job->maskBytesPerRow);
      // With width 10, bit 0 gets the old bit 9 and bit 9 the old bit 0.
      for (int32_t j = 0; j < w; j++) SetMaskBit(m, j, MaskBit(job->maskRowBuffer, w - 1 - j));
    }
    // Alpha has one byte per pixel and is mirrored like 1-byte pixels.
    if (job->alpha) MirrorRow<1>(job->alpha + (size_t)i * (size_t)job->alphaBytesPerRow, w);
  }
}

static void MirrorTopBottom(const zvFlipJob* job) {
  size_t stride = (size_t)job->rowPixels * (size_t)job->bytesPerPixel;
  size_t rowBytes = (size_t)job->width * (size_t)job->bytesPerPixel;
  // Pixel rows are swapped only for 2 to 4 bytes per pixel; the mask and alpha are swapped for any
  // size.
  bool pixels = job->bytesPerPixel >= 2 && job->bytesPerPixel <= 4;
  // Only height / 2 pairs are swapped: with height 5 rows 0 and 4 and rows 1 and 3 trade places,
  // and row 2 stays.
  for (int32_t i = 0; i < job->height / 2; i++) {
    int32_t k = job->height - 1 - i;
    if (pixels) SwapBytes(job->pixels + (size_t)i * stride, job->pixels + (size_t)k * stride, rowBytes);
    // Whole mask rows are swapped, padding bytes included.
    if (job->mask)
      SwapBytes(job->mask + (size_t)i * (size_t)job->maskBytesPerRow, job->mask + (size_t)k * (size_t)job->maskBytesPerRow,
                (size_t)job->maskBytesPerRow);
    if (job->alpha)
      SwapBytes(job->alpha + (size_t)i * (size_t)job->alphaBytesPerRow,
                job->alpha + (size_t)k * (size_t)job->alphaBytesPerRow, (size_t)job->width);
  }
}

void FlipPixels(const zvFlipJob* job) {
  // An empty size or a missing pixel buffer does nothing, also to the mask and alpha.
  if (job->width <= 0 || job->height <= 0 || !job->pixels) return;
  // A nonzero mirror flips left to right; zero flips top to bottom.
  if (job->mirror) MirrorLeftRight(job);
  else MirrorTopBottom(job);
}

void FlipLockedPicture(const zvBitmapLock* lock, int32_t width, int32_t height, const zvPlane* mask,
                       const zvPlane* alpha, int32_t mirror, uint8_t* row) {
  // The job is built positionally, so the order follows zvFlipJob's members; an absent mask or
  // alpha becomes a null pointer with 0 bytes per row, and row serves as the mask row buffer.
  zvFlipJob job{lock->base,
                width,
                height,
                lock->rowPixels,
                mask != nullptr ? mask->Planes[0] : nullptr,
                mask != nullptr ? mask->BytesPerRow : 0,
                alpha != nullptr ? alpha->Planes[0] : nullptr,
                alpha != nullptr ? alpha->BytesPerRow : 0,
                mirror,
                lock->bytesPerPixel,
                row};
  FlipPixels(&job);
}
