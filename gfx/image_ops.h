// Operations on whole images (a bitmap with an optional 1-bit mask and an
// optional 8-bit alpha channel) that brushes, background pictures, anims,
// sprites and transitions share: scaling, tinting, mixing, duplicating, and
// masks from a key colour. Results are 0, 1000 ("Out of memory!") or 1151
// ("Could not lock bitmap!"); a failing operation frees what it made and
// leaves the caller's objects as they were.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

// A scaling: the source rectangle (sx, sy, sourceWidth x sourceHeight, cut
// to the source bitmap) to destWidth x destHeight. Into the given
// destination bitmap (from its top-left corner, as far as it reaches) only
// the pixels are scaled; without one a new screen bitmap is made, with a new
// mask when the source has a mask and a new alpha plane when it has an
// alpha channel (rows of sourceAlphaBytesPerRow, 0: the plane's own),
// handed out through outBitmap, outMask and outAlpha (NULL out arguments
// leave those planes to be freed here).
struct zvScaleSpec {
  const zvBitmap* source = nullptr;
  const zvPlane* sourceMask = nullptr;
  const zvPlane* sourceAlpha = nullptr;
  int32_t sx = 0, sy = 0;
  zvBitmap* destination = nullptr;
  int32_t sourceWidth = 0, sourceHeight = 0, destWidth = 0, destHeight = 0;
  int32_t sourceAlphaBytesPerRow = 0;
  int smooth = 0;
  zvBitmap** outBitmap = nullptr;
  zvPlane** outMask = nullptr;
  zvPlane** outAlpha = nullptr;
};
// Scales. A destination size below 1 does nothing and returns 0. The
// coordinate tables are kept between calls.
int ScaleImage(const zvScaleSpec& spec);
// Frees the kept coordinate tables (at shutdown).
void FreeScaleTables();

// Moves every channel of the rectangle toward the colour by level / 256.
int TintImage(zvBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
              int32_t level);

// A mix of the source rectangle (sx, sy, width x height) into the
// destination at (dx, dy): each channel becomes
// s + ((255 - level) * (d - s) >> 8) where the source mask is set (level 255
// gives the source). With a source alpha the source is drawn through its
// alpha scaled by level / 255 instead (the alpha plane being alphaWidth x
// alphaHeight).
struct zvMixSpec {
  zvBitmap* destination = nullptr;
  const zvBitmap* source = nullptr;
  const zvPlane* sourceMask = nullptr;
  int32_t dx = 0, dy = 0, sx = 0, sy = 0, width = 0, height = 0;
  int32_t level = 0;
  const zvPlane* sourceAlpha = nullptr;
  int32_t alphaWidth = 0, alphaHeight = 0;
};
int MixImage(const zvMixSpec& spec);

// A new screen bitmap with copies of the pixels, the mask and the alpha
// channel (the planes only where given).
int DuplicateImage(const zvBitmap* bitmap, const zvPlane* mask, const zvPlane* alpha, int32_t width,
                   int32_t height, zvBitmap** outBitmap, zvPlane** outMask, zvPlane** outAlpha);
// Copies of single planes; NULL when memory is short.
zvPlane* DuplicateMask(const zvBitmap* model, const zvPlane* mask, int32_t width, int32_t height);
zvPlane* DuplicateAlpha(const zvPlane* alpha, int32_t width, int32_t height);

// A new mask over width x height pixels of the bitmap, clear where the pixel
// equals the key colour (0xRRGGBB in the bitmap's format; 32-bit pixels
// compare whole words). NULL when the bitmap cannot be locked or memory is short.
zvPlane* CreateMaskFromKeyColor(zvBitmap* bitmap, int32_t width, int32_t height, uint32_t key);
