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
  zvPlane* edgePlane;       // ... and its dilation for an edge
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

// The softened dilation of a run's coverage (t x n) for an edge of size e:
// the coverage summed at every offset (i, j) in 0..2e, in 32 bits (up to
// (2e + 1)^2 x 255 meet in one value), then divided by 2e + 1 and capped at
// 255 into out. Both arrays hold (n + 2e + 1) rows of stride values, stride
// at least t + 2e + 1.
void SumEdgeCoverage(const zvPlane* coverage, int32_t t, int32_t n, int32_t e, uint32_t* sums,
                     uint16_t* out, int32_t stride);

void ComposeImageRun(zvRunScratch* s, const zvRunPlace* p);
void ComposeBitRun(zvRunScratch* s, const zvRunPlace* p);
void ComposeAntialiasRun(zvRunScratch* s, const zvRunPlace* p);
