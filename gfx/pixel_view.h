// Where a pixel job reads and writes: the first pixel, mask row and alpha
// byte of the source and of the destination, with their row lengths. The
// scaling, rotation, pixelation and roll jobs start with one.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

struct zvPixelView {
  const uint8_t* sourcePixels;
  uint8_t* destPixels;
  const uint8_t* sourceMask;   // or null
  uint8_t* destMask;           // or null
  const uint8_t* sourceAlpha;  // or null
  uint8_t* destAlpha;          // or null
  int32_t sourceRowPixels, destRowPixels;
  int32_t sourceMaskBytesPerRow, destMaskBytesPerRow;
  int32_t sourceAlphaBytesPerRow, destAlphaBytesPerRow;
};

// The view of two locked pictures with their masks and alpha channels (any
// plane may be null): the source from column x of row y (its mask from row
// y: the job says the column), the destination from its top-left corner.
void SetPixelView(zvPixelView* view, const zvBitmapLock* source, const zvPlane* sourceMask,
                  const zvPlane* sourceAlpha, int32_t x, int32_t y, const zvBitmapLock* dest, const zvPlane* destMask,
                  const zvPlane* destAlpha);

// The view moved down by `rows` rows on both sides.
void MovePixelViewDown(zvPixelView* view, int32_t rows, int32_t bytesPerPixel);
