// The run renderer's scratch planes and the three ways a drawn run is
// composed into the picture (image fonts, 1-bit planes, 8-bit coverage).
#pragma once

#include <cstdint>

#include "objects/font.h"
#include "objects/text_run.h"

struct zvRunScratch {
  zvFont* font;
  zvTextGraphics* picture;  // bitmap, and mask or alpha
  int32_t width, height;    // of the picture
  int32_t edge;             // the largest edge size of the runs
  zvBitmap* runBitmap;      // image fonts: one line of glyphs ...
  zvPlane* runMask;         // ... and their mask
  zvPlane* coverage;        // antialiased text: 8-bit coverage of one line
  uint32_t* sums;           // edges: coverage summed over the edge's offsets
  uint16_t* edgeCoverage;   // the sums averaged, as BltAlphaChannel reads them
  int32_t sumStride, sumRows;
  zvPlane* runPlane;        // 1-bit text: one line ...
  zvPlane* slantPlane;      // ... and its synthetic bold or italic form
};

// Where a run's scratch goes: its plane (1-bit text), the scratch size t x n,
// the place (px, py) in the picture and the shadow offset.
struct zvRunPlace {
  const zvTextRun* run;
  const zvPlane* plane;
  int32_t t, n, px, py, dx, dy;
};

// Row j of a sheared run moves right by floor((baseline - j - 1) / 2).
inline int32_t ItalicShift(int32_t baseline, int32_t row) {
  int32_t d = baseline - row - 1;
  return d >= 0 ? d / 2 : -((1 - d) / 2);
}

void ComposeImageRun(zvRunScratch* s, const zvRunPlace* p);
void ComposeBitRun(zvRunScratch* s, const zvRunPlace* p);
void ComposeAntialiasRun(zvRunScratch* s, const zvRunPlace* p);
