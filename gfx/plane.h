// Single planes: 1-bit masks (rows of whole 16-bit words, leftmost pixel in
// the top bit, set = opaque) and 8-bit planes (alpha, coverage, chunky pens).
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"

// A zeroed 1-bit mask; with a model bitmap its width is the model's, so a mask
// always spans the whole row of the bitmap it belongs to. (Every plane is
// zeroed: the clear flag only says that the caller relies on it.)
zvPlane* AllocMaskPlane(const zvBitmap* model, int32_t width, int32_t height, int clear);
void FreeMaskPlane(zvPlane* plane);

// A zeroed 8-bit plane of width x height bytes (BytesPerRow = width).
zvPlane* AllocChunkyPlane(int32_t width, int32_t height, int clear);
// Frees the header, and the plane memory unless the header does not own it.
void FreePlane(zvPlane* plane);
// Planes held by a scope, freed on every way out of it unless release()
// hands them on first.
struct zvFreeMaskPlane {
  void operator()(zvPlane* plane) const { FreeMaskPlane(plane); }
};
using zvOwnedMask = std::unique_ptr<zvPlane, zvFreeMaskPlane>;
struct zvFreePlane {
  void operator()(zvPlane* plane) const { FreePlane(plane); }
};
using zvOwnedPlane = std::unique_ptr<zvPlane, zvFreePlane>;
// An 8-bit plane header around the caller's memory (Depth 255); width and
// height say how much of it the header may touch.
zvPlane* WrapPlane(uint8_t* data, int32_t width, int32_t height, int32_t bytesPerRow);

// The one static mask header: MakeStaticMaskBitmap makes it a 1-bit mask over
// the data (width from the model when one is given); SetStaticMaskBitmap makes
// it an 8-bit plane over the data with the given bytes per row and rows.
// Whoever gets it uses it until the next call of either.
zvPlane* MakeStaticMaskBitmap(uint8_t* data, const zvBitmap* model, int32_t width, int32_t height);
zvPlane* SetStaticMaskBitmap(uint8_t* data, int32_t bytesPerRow, int32_t rows);

// Bit and byte access to planes (no checks).
inline bool MaskBit(const uint8_t* row, int32_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }
inline void SetMaskBit(uint8_t* row, int32_t x, bool on) {
  uint8_t bit = (uint8_t)(0x80 >> (x & 7));
  if (on) row[x >> 3] |= bit; else row[x >> 3] &= (uint8_t)~bit;
}
