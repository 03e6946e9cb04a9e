// Line helpers shared by the sliding and flowing effects: the smear of one
// line of a picture over a band of a work bitmap, and the copy of one line.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

// The picture a smear reads: source size srcW x srcH, with its mask or alpha
// channel when it has one.
struct zvSmearSource {
  const zvBitmap* picture;
  int32_t srcW, srcH;
  const zvPlane* mask;
  const zvPlane* alpha;
};

// Row row of the picture into each row first..last of the work bitmap,
// through the mask or alpha channel when given (flags 3). Without mask and
// alpha the rows are copied as one picture row, doubled.
void SmearRow(const zvSmearSource& source, int32_t row, zvBitmap* work, int32_t first, int32_t last);

// Column col of the picture into each column first..last of the work bitmap,
// the same way, built row by row, the work bitmap's rows being the picture's
// rows from firstRow on: a plain row is filled with that row's pixel
// of the column; through a mask only where the column's bit is set; through an
// alpha channel a row of rowPicture filled with the pixel goes in through a row
// of rowAlpha filled with its alpha value (both at least as wide as the work
// bitmap; without them each column is blitted on its own).
void SmearColumn(const zvSmearSource& source, int32_t col, zvBitmap* work, int32_t first, int32_t last,
                 zvBitmap* rowPicture, zvPlane* rowAlpha, int32_t firstRow = 0);
