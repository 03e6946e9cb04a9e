// Helpers shared by the plotter's files: the pixel conversions of the
// plotting rules and the two halves of BlendPlotPixel.
#pragma once

#include <cstdint>

#include "gfx/bytes.h"
#include "gfx/pixel_format.h"

struct zvPlotState;

// A 2-byte pixel's stored word in host order (PC layouts swapped back).
inline uint32_t Pixel16Word(const uint8_t* p, int32_t format) {
  bool swapped = format == PIXFMT_RGB15PC || format == PIXFMT_BGR15PC || format == PIXFMT_RGB16PC ||
                 format == PIXFMT_BGR16PC;
  return swapped ? LoadLE16(p) : LoadBE16(p);
}
inline void StorePixel16Word(uint8_t* p, int32_t format, uint32_t w) {
  bool swapped = format == PIXFMT_RGB15PC || format == PIXFMT_BGR15PC || format == PIXFMT_RGB16PC ||
                 format == PIXFMT_BGR16PC;
  if (swapped) StoreLE16(p, w); else StoreBE16(p, w);
}
uint32_t Word16ToR565(uint32_t word, int32_t format);
uint32_t R565ToWord16(uint32_t r565, int32_t format);
// A 4-byte pixel word to 0x00RRGGBB and back (alpha byte 0).
uint32_t Pixel32ToRGB(uint32_t pixel, int32_t format);
uint32_t RGBToPixel32(uint32_t rgb, int32_t format);

// True when (x, y) lies inside the destination and the clip region.
bool PlotVisible(const zvPlotState* state, int32_t x, int32_t y);
// Writes a pixel that PlotVisible accepted.
void PlotVisiblePixel(zvPlotState* state, int32_t x, int32_t y);
