// The pixel workers that transition effects call once per frame: block
// pixelation, the random reveal, the strip copies of rolls, the water ripple
// and the swirl with their tables. The effects own the pictures, planes and
// tables and lock the bitmaps; these workers only compute pixels. Addresses
// are lock bases or plane data; sizes and counts are signed 32-bit.
#pragma once

#include <cstdint>

#include "gfx/pixel_view.h"

struct zvPixelateJob : zvPixelView {
  int32_t width, height;
  int32_t blockSize;  // below 1 counts as 1
};

// Every block of blockSize x blockSize pixels (the last ones partial) takes
// the source pixel at its top-left corner, with the mask bit set and the
// alpha byte of that pixel (0 without a source alpha). A corner that is
// transparent (mask bit clear or alpha 0) makes the whole block transparent:
// destination mask bits cleared, or without a mask alpha bytes 0, and its
// pixels left alone.
void PixelateBlocks32(const zvPixelateJob* job);
void PixelateBlocks24(const zvPixelateJob* job);
void PixelateBlocks16(const zvPixelateJob* job);

struct zvRevealJob {
  const uint8_t* sourceMask;  // or NULL
  uint8_t* revealMask;
  int32_t width, height;
  int32_t sourceMaskBytesPerRow, revealMaskBytesPerRow;
  int32_t level;
  const uint8_t* thresholds;  // width x height bytes, packed
  uint8_t* done;              // width x height bytes, cleared before the first frame
};

// Every pixel not yet done whose threshold is below the level is done now;
// it is revealed (its reveal mask bit set) unless a source mask hides it.
void RevealByThreshold(const zvRevealJob* job);

struct zvRollJob : zvPixelView {
  const int32_t* offsets;  // one entry per table line
  int32_t width, height;
  int32_t columns;      // non-zero: the lines are columns
  int32_t tableLength;
  int32_t position;
  int32_t bytesPerPixel;
  // Results.
  int32_t copies;       // strips that copied at least one row
  int32_t firstLine;    // first destination line copied, -100000 when none
  int32_t positionOut;
};

// For j = 1 .. tableLength - 1 the source line offsets[j] + position is
// copied to the destination line position - tableLength + j, when both lie
// inside the picture.
void CopyRollStrips(zvRollJob* job);

// Copies width x height pixels from (sx, sy) to (dx, dy), clipped to the
// picture: where a source mask exists only pixels whose bit is set (the
// destination bit follows the source bit), where a source alpha exists only
// pixels whose alpha is not 0 (the alpha byte is copied). 1 when at least
// one row was copied.
int CopyRollStrip32(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy);
int CopyRollStrip24(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy);
int CopyRollStrip16(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy);

struct zvWaveJob {
  const uint8_t* newPixels;
  const uint8_t* oldPixels;
  uint8_t* outPixels;
  int32_t newRowPixels, oldRowPixels, outRowPixels;
  int32_t* offsets;          // frames x height
  int32_t* distances;        // height x width
  int32_t* columnDistances;  // width entries
  int32_t* rowDistances;     // height entries
  int32_t type;              // 1 radial, 2 horizontal
  int32_t width, height;
  int32_t frame, frames;
  int32_t format;
  // Optional band of the output: with rowCount above 0 only the rows
  // firstRow .. firstRow + rowCount - 1 are drawn, into outPixels, which
  // holds them from its first row on.
  int32_t firstRow = 0, rowCount = 0;
};

// Fills the job's four tables (the caller allocates them at the sizes above).
void BuildWaveTables(zvWaveJob* job, int32_t amplitude, int32_t step);
// Rows firstRow .. firstRow + rows - 1 of a distance table `width` wide (as
// BuildWaveTables fills it), each row at its own place in the table; runs
// of rows may be filled at the same time.
void BuildWaveDistanceRows(int32_t* distances, int32_t width, int32_t firstRow, int32_t rows);
// Row i of that table alone, written to out (width entries).
void BuildWaveDistanceRow(int32_t i, int32_t width, int32_t* out);
// The frame's ripple, blended from the old picture toward the new one by
// frame * 255 / frames. Frames outside 0 .. frames - 1 draw nothing.
void RenderWaveFrame24(const zvWaveJob* job);
void RenderWaveFrame32(const zvWaveJob* job);
void RenderWaveFrame16(const zvWaveJob* job);

enum : int32_t { ZV_SWIRL_STEPS = 630 };

struct zvSwirlJob {
  const uint8_t* newPixels;
  const uint8_t* oldPixels;
  uint8_t* outPixels;
  int32_t newRowPixels, oldRowPixels, outRowPixels;
  double* falloff;  // width x height, row by row
  double* sine;     // ZV_SWIRL_STEPS entries
  double* cosine;
  int32_t width, height;
  int32_t angle;    // 0..719
  int32_t format;
  // Optional, width x height: the whole distance from the centre that each
  // falloff entry comes from, filled with the falloff. A frame with it reads
  // two bytes per pixel instead of the falloff's eight, and draws the same.
  uint16_t* distances = nullptr;
  // With distanceRows above 0 the distance table holds only that many rows
  // (at least height / 2 + 1): a row below the centre row has the distances
  // of its mirror above (row 2 * (height / 2) - i) and is read there.
  int32_t distanceRows = 0;
  // Optional band of the output: with rowCount above 0 only the rows
  // firstRow .. firstRow + rowCount - 1 are drawn, into outPixels, which
  // holds them from its first row on. With mirrorPixels as well, and the band
  // ending at the centre row (height / 2) or above, the rows that mirror the
  // band's through the centre (row 2 * (height / 2) - i, below the centre row,
  // inside the picture) are drawn too, into mirrorPixels, which holds them
  // from the first of them (the lowest row number) on.
  int32_t firstRow = 0, rowCount = 0;
  uint8_t* mirrorPixels = nullptr;
};

// The distances of output row i (the table's row, or its mirror's).
inline const uint16_t* SwirlDistanceRow(const zvSwirlJob* job, int32_t i) {
  const int32_t ch = job->height / 2, row = job->distanceRows > 0 && i > ch ? 2 * ch - i : i;
  return job->distances + (size_t)row * (size_t)job->width;
}

// Fills the falloff, sine and cosine tables (allocated by the caller), and
// the distance table when there is one (its rows as the job says).
void BuildSwirlTables(zvSwirlJob* job);
// Rows firstRow .. firstRow + rows - 1 of the job's distance table (those
// rows of it that it holds), as BuildSwirlTables fills them; runs of rows
// may be filled at the same time.
void BuildSwirlDistanceRows(const zvSwirlJob* job, int32_t firstRow, int32_t rows);
// The picture turned about its centre, most there and less with the
// distance, blended from the old picture toward the new one by angle * 255 / 720.
void RenderSwirlFrame24(const zvSwirlJob* job);
void RenderSwirlFrame32(const zvSwirlJob* job);
void RenderSwirlFrame16(const zvSwirlJob* job);
// For the swirl's plain path: pixels 0 .. n - 1 of out (bytes per pixel as
// given) become the old picture's pixel at offsets[k] moved toward the new
// picture's there by level / 256, by the blend members' rule, in groups of
// four where the processor's base vectors serve; returns the pixels done.
int32_t SwirlGatherBlendPlain(int32_t bytes, int32_t format, const uint8_t* nw, const uint8_t* old,
                              const int32_t* offsets, int32_t n, int32_t level, uint8_t* out);
