// The strip copies of the roll and wallpaper effects: one line (row or
// column) of the picture per table entry.
#include <cstdlib>
#include <cstring>

#include "gfx/clip.h"
#include "gfx/masked_copy.h"
#include "gfx/plane.h"
#include "gfx/transition_pixels.h"

// Copies the clipped rectangle row by row and returns 1 only when it holds pixels; it returns 0
// when either pixel pointer is null or ClipBlit rejects the rectangle.
template <int BYTES>
static int CopyStrip(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                     int32_t dy) {
  zvBlitRect r;
  // Source and destination are both clipped to the job's width and height, so both pictures are
  // taken to have that size.
  if (!job->sourcePixels || !job->destPixels ||
      !ClipBlit(sx, sy, job->width, job->height, dx, dy, job->width, job->height, width, height, &r))
    return 0;
  const size_t sstride = (size_t)job->sourceRowPixels * BYTES, dstride = (size_t)job->destRowPixels * BYTES;
  for (int32_t i = 0; i < r.h; i++) {
    const uint8_t* s = job->sourcePixels + (size_t)(r.sy + i) * sstride + (size_t)r.sx * BYTES;
    uint8_t* d = job->destPixels + (size_t)(r.dy + i) * dstride + (size_t)r.dx * BYTES;
    // Mask rows start at column 0 because their bits are addressed by absolute column (r.sx + j),
    // while the alpha pointers are already offset by r.sx and r.dx so that sa[j] and da[j] index
    // the run.
    const uint8_t* sm = job->sourceMask ? job->sourceMask + (size_t)(r.sy + i) * (size_t)job->sourceMaskBytesPerRow : nullptr;
    const uint8_t* sa = job->sourceAlpha ? job->sourceAlpha + (size_t)(r.sy + i) * (size_t)job->sourceAlphaBytesPerRow + r.sx
                                         : nullptr;
    uint8_t* dm = job->destMask ? job->destMask + (size_t)(r.dy + i) * (size_t)job->destMaskBytesPerRow : nullptr;
    uint8_t* da = job->destAlpha ? job->destAlpha + (size_t)(r.dy + i) * (size_t)job->destAlphaBytesPerRow + r.dx
                                 : nullptr;
    // With neither mask nor alpha the row is a straight copy, and the destination mask and alpha
    // stay untouched.
    if (!sm && !sa) {
      if (r.w == 1)
        memcpy(d, s, BYTES);
      else
        memcpy(d, s, (size_t)r.w * BYTES);
      continue;
    }
    // With a mask only, MaskedCopyRow moves the pixels and the loop below copies just the mask
    // bits, since it continues before the alpha step.
    if (sm && !sa) MaskedCopyRow<BYTES>(s, d, sm, r.sx, r.w);
    for (int32_t j = 0; j < r.w; j++) {
      bool bit = sm ? MaskBit(sm, r.sx + j) : true;
      if (sm && dm) SetMaskBit(dm, r.dx + j, bit);
      if (!sa) continue;
      // A pixel is copied only when its mask bit is set (or there is no mask) and its alpha is
      // nonzero, but the destination alpha takes the source alpha for every pixel of the run.
      if (bit && sa[j] != 0) memcpy(d + (size_t)j * BYTES, s + (size_t)j * BYTES, BYTES);
      if (da) da[j] = sa[j];
    }
  }
  return r.h > 0 && r.w > 0;
}

int CopyRollStrip32(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy) {
  return CopyStrip<4>(job, sx, sy, width, height, dx, dy);
}

int CopyRollStrip24(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy) {
  return CopyStrip<3>(job, sx, sy, width, height, dx, dy);
}

int CopyRollStrip16(const zvRollJob* job, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy) {
  return CopyStrip<2>(job, sx, sy, width, height, dx, dy);
}

// Whole columns of plain pixels, row by row: for each row every strip's
// pixel, so that the picture is read and written along its rows.
template <int BYTES>
static void CopyColumnsByRows(const zvRollJob* job, const int32_t* from, const int32_t* to, int32_t count) {
  const size_t sstride = (size_t)job->sourceRowPixels * BYTES, dstride = (size_t)job->destRowPixels * BYTES;
  for (int32_t y = 0; y < job->height; y++) {
    const uint8_t* s = job->sourcePixels + (size_t)y * sstride;
    uint8_t* d = job->destPixels + (size_t)y * dstride;
    for (int32_t k = 0; k < count; k++) memcpy(d + (size_t)to[k] * BYTES, s + (size_t)from[k] * BYTES, BYTES);
  }
}

// The column strips of a picture without mask or alpha, all at once: false
// when there is no room for the list of strips (the strips are then copied
// one by one).
static bool CopyPlainColumns(zvRollJob* job, int64_t extent) {
  if (!job->columns || job->sourceMask || job->sourceAlpha || !job->sourcePixels || !job->destPixels ||
      job->height < 1 || job->tableLength < 2)
    return false;
  // from and to share one block of 2 * tableLength ints, with to starting at from + tableLength.
  int32_t* from = (int32_t*)malloc((size_t)job->tableLength * 2 * sizeof(int32_t));
  if (!from) return false;
  int32_t* to = from + job->tableLength;
  int32_t count = 0;
  for (int32_t j = 1; j < job->tableLength && job->offsets; j++) {
    int64_t i = (int64_t)job->position - job->tableLength + j, d = (int64_t)job->offsets[j] + job->position;
    if (i < 0 || i >= extent || d < 0 || d >= extent) continue;
    if (count == 0) job->firstLine = (int32_t)i;
    from[count] = (int32_t)d;
    to[count++] = (int32_t)i;
  }
  switch (job->bytesPerPixel) {
    case 4: CopyColumnsByRows<4>(job, from, to, count); break;
    case 3: CopyColumnsByRows<3>(job, from, to, count); break;
    case 2: CopyColumnsByRows<2>(job, from, to, count); break;
    // For any other depth nothing is copied, yet true is still returned, so the one-by-one loop is
    // not run either.
    default: count = 0; job->firstLine = -100000; break;
  }
  job->copies = count;
  free(from);
  return true;
}

void CopyRollStrips(zvRollJob* job) {
  int (*copy)(const zvRollJob*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  switch (job->bytesPerPixel) {
    case 4: copy = CopyRollStrip32; break;
    case 3: copy = CopyRollStrip24; break;
    case 2: copy = CopyRollStrip16; break;
    default: copy = nullptr; break;
  }
  // Lines are columns when job->columns is set and rows otherwise, and the extent is their count.
  int64_t extent = job->columns ? job->width : job->height;
  job->copies = 0;
  // -100000 marks that no line has been copied; it stays so when every entry is skipped.
  job->firstLine = -100000;
  job->positionOut = job->position;
  if (extent > 0 && CopyPlainColumns(job, extent)) return;
  for (int32_t j = 1; j < job->tableLength && job->offsets && copy; j++) {
    int64_t i = (int64_t)job->position - job->tableLength + j, d = (int64_t)job->offsets[j] + job->position;
    if (i < 0 || i >= extent || d < 0 || d >= extent) continue;
    // A column strip is 1 pixel wide and full height, and a row strip is full width and 1 pixel
    // high.
    int copied = job->columns ? copy(job, (int32_t)d, 0, 1, job->height, (int32_t)i, 0)
                              : copy(job, 0, (int32_t)d, job->width, 1, 0, (int32_t)i);
    // Only strips that really copied pixels count towards copies and firstLine.
    if (!copied) continue;
    if (job->copies == 0) job->firstLine = (int32_t)i;
    job->copies++;
  }
  job->positionOut = job->position;
}
