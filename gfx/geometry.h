// The geometric pixel workers: scaling, rotation and flipping of locked
// pixels together with the image's mask and alpha channel. Sampling maps
// every destination pixel back into the source in 16.16 fixed point; the
// smooth variants interpolate bilinearly. The caller locks the bitmaps and
// owns every buffer; plane fields are NULL where the image has no such plane.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/pixel_view.h"

// The view: the source's first pixel of the rectangle, its mask from the
// rectangle's top row, its alpha from the rectangle's first byte.
struct zvScaleJob : zvPixelView {
  int32_t sourceWidth, sourceHeight;
  int32_t destWidth, destHeight;
  int32_t format;               // PixelFormat of both pictures
  int32_t bytesPerPixel;
  int32_t* xTable;              // destWidth + 1 entries, filled by ScalePixels
  int32_t* yTable;              // destHeight + 1 entries
  int32_t smooth;
  int32_t sourceMaskColumn;     // bit column of the rectangle's left edge in the mask
  // How much of the destination is written, from its top-left corner
  // (0: all of it); the steps still follow the destination size.
  int32_t visibleWidth, visibleHeight;
};

// Column j samples source x = floor(j * ex / 65536) with ex = trunc(extent *
// 65536 / destWidth), the extent being the source width, or the width - 1
// when smooth; rows likewise. Smooth scaling interpolates the colours and the
// alpha bilinearly (32-bit results get alpha 0); masks are point-sampled.
// Without smoothing whole pixels, mask bits and alpha bytes are copied. A
// source mask wins over a source alpha.
void ScalePixels(const zvScaleJob* job);

struct zvRotateJob : zvPixelView {
  int32_t sourceWidth, sourceHeight;
  int32_t destWidth, destHeight;
  int32_t interpolate;
  int32_t format;
  int32_t bytesPerPixel;
  int32_t sineStep, cosineStep;  // k sin(angle), k cos(angle) in 16.16
};

// Destination pixel (i, t) maps to the source position
//   X = (sw - dw) * 32768 + m * 65536 + c * (i - m) + s * (l - t)
//   Y = (sh - dh) * 32768 + l * 65536 + s * (i - m) - c * (l - t)
// with m = dw / 2, l = dh / 2. Pixels whose position falls outside the
// source are not written. Interpolated: the four neighbours, clamped to the
// source, are blended bilinearly (colour and alpha); the mask bit at the
// position is copied; a source with neither mask nor alpha sets the
// destination mask bit.
void RotatePixels(const zvRotateJob* job);

struct zvFlipJob {
  uint8_t* pixels;
  int32_t width, height;
  int32_t rowPixels;
  uint8_t* mask;
  int32_t maskBytesPerRow;
  uint8_t* alpha;
  int32_t alphaBytesPerRow;
  int32_t mirror;         // non-zero: left-right; zero: top-bottom
  int32_t bytesPerPixel;
  uint8_t* maskRowBuffer; // at least one mask row
};

// Mirrors pixels, mask and alpha in place.
void FlipPixels(const zvFlipJob* job);
// The same for a locked bitmap of width x height with its mask and alpha
// channel (either may be null); row: a buffer of one mask row.
void FlipLockedPicture(const zvBitmapLock* lock, int32_t width, int32_t height, const zvPlane* mask,
                       const zvPlane* alpha, int32_t mirror, uint8_t* row);
