// The water ripple: rows (radial) or columns (horizontal) of both pictures
// displaced by a wave that grows and fades over the frames, blended from
// the old picture toward the new one.
//
// Each output row is first gathered from the new picture into place and from
// the old picture into a work row; the blend members then mix the two.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/bitmap.h"
#include "gfx/colour_ops.h"
#include "gfx/cpu_level.h"
#include "gfx/gather_row.h"
#include "gfx/transition_pixels.h"

// floor(sqrt(i * i + j * j)) for j = 0 .. width - 1, following the root up
// as j grows.
static void DistanceRow(int64_t i, int32_t width, int32_t* out) {
  int64_t d = i, ii = i * i;
  for (int32_t j = 0; j < width; j++) {
    int64_t v = ii + (int64_t)j * j;
    while ((d + 1) * (d + 1) <= v) d++;
    out[j] = (int32_t)d;
  }
}

void BuildWaveDistanceRows(int32_t* distances, int32_t width, int32_t firstRow, int32_t rows) {
  if (distances == nullptr || width < 1 || firstRow < 0) return;
  for (int32_t i = firstRow; i < firstRow + rows; i++) DistanceRow(i, width, distances + (size_t)i * (size_t)width);
}

void BuildWaveDistanceRow(int32_t i, int32_t width, int32_t* out) {
  if (out != nullptr && width >= 1 && i >= 0) DistanceRow(i, width, out);
}

void BuildWaveTables(zvWaveJob* job, int32_t amplitude, int32_t step) {
  int32_t w = job->width, h = job->height;
  if (!BitmapSizeAllowed(w, h)) return;
  if (job->distances) BuildWaveDistanceRows(job->distances, w, 0, h);
  if (job->offsets && job->frames > 0) {
    // The sine depends on k - f alone: one per difference, -(frames - 1) .. h - 1.
    const int32_t first = 1 - job->frames;
    double* sines = (double*)malloc(((size_t)h - (size_t)first) * sizeof(double));
    for (int64_t n = first; sines && n < h; n++) sines[n - first] = std::sin((double)(n * step) * M_PI / 180.0);
    for (int32_t f = 0; f < job->frames; f++) {
      int64_t a = f < amplitude ? f : 2 * (int64_t)amplitude - f;
      for (int32_t k = 0; k < h; k++) {
        const int64_t n = (int64_t)k - f;
        const double s = sines ? sines[n - first] : std::sin((double)(n * step) * M_PI / 180.0);
        job->offsets[(size_t)f * (size_t)h + k] = (int32_t)std::trunc((double)a * s);
      }
    }
    free(sines);
  }
  if (job->rowDistances)
    for (int32_t k = 0; k < h; k++) job->rowDistances[k] = w * std::abs(k - h / 2);
  if (job->columnDistances)
    for (int32_t j = 0; j < w; j++) job->columnDistances[j] = std::abs(j - w / 2);
}

typedef void (*zvBlendMember)(const zvBlendJob* job);

// n pixels of out, which holds the new picture's pixels, become
// old + ((new - old) * level >> 8), the old pixels coming from the work row.
static void MixRow(zvBlendMember blend, const uint8_t* old, uint8_t* out, int32_t n, int32_t level, int32_t format) {
  zvBlendJob job = {old, out, nullptr, 0, n, 1, 255 - level, n, n, 0, format};
  blend(&job);
}

// The 32-bit offsets in both pictures of the pixels of radial row i: each
// pixel's source row is the row displaced by the offset at its distance.
__attribute__((noinline)) static void RadialRowOffsets(const int32_t* distances, const int32_t* columns,
                                                       const int32_t* offsets, int32_t i, int32_t w, int32_t h,
                                                       int32_t ns, int32_t os, int32_t bytes, int32_t* no,
                                                       int32_t* oo) {
  for (int32_t j = 0; j < w; j++) {
    int32_t r = std::clamp(distances[columns[j]], 0, h - 1);
    int32_t y = (int32_t)std::clamp<int64_t>((int64_t)i + offsets[r], 0, h - 1);
    int32_t x = j * bytes;
    no[j] = y * ns + x;
    oo[j] = y * os + x;
  }
}

// Whether column j's distance is |j - width / 2|, as BuildWaveTables makes it:
// then a row's pixels right and left of the centre share their source rows.
static bool CentredColumns(const int32_t* columns, int32_t w) {
  for (int32_t j = 0; j < w; j++)
    if (columns[j] != std::abs(j - w / 2)) return false;
  return true;
}

// The byte offsets in a picture of the pixels of radial row i, by way of the
// source row of each distance from the centre column.
static void RadialRowByDistance(const int32_t* distances, const int32_t* offsets, int32_t i, int32_t w, int32_t h,
                                int32_t stride, int32_t bytes, int32_t* rows, int32_t* out) {
  const int32_t cw = w / 2, reach = (cw > w - 1 - cw ? cw : w - 1 - cw) + 1;
  for (int32_t k = RadialRowsWide(distances, offsets, i, h, stride, reach, rows); k < reach; k++) {
    int32_t r = std::clamp(distances[k], 0, h - 1);
    rows[k] = (int32_t)std::clamp<int64_t>((int64_t)i + offsets[r], 0, h - 1) * stride;
  }
  for (int32_t j = 0; j < cw; j++) out[j] = rows[cw - j] + j * bytes;
  for (int32_t j = cw; j < w; j++) out[j] = rows[j - cw] + j * bytes;
}

template <int BYTES>
static void RenderWave(const zvWaveJob* job, zvBlendMember blend) {
  const int32_t w = job->width, h = job->height, f = job->frame;
  if (!BitmapSizeAllowed(w, h) || f < 0 || f >= job->frames || !job->offsets || !job->newPixels || !job->oldPixels ||
      !job->outPixels)
    return;
  if (job->type == 1 && (!job->distances || !job->rowDistances || !job->columnDistances)) return;
  if (job->type != 1 && job->type != 2) return;
  int32_t level = (int32_t)((int64_t)f * 255 / job->frames);
  // The rows to draw: all, or the job's band.
  int32_t first = 0, end = h;
  if (job->rowCount > 0) {
    first = job->firstRow < 0 ? 0 : job->firstRow < h ? job->firstRow : h;
    end = (int64_t)job->firstRow + job->rowCount < h ? job->firstRow + job->rowCount : h;
    if (end <= first) return;
  }
  zvGatherOffsets* from = (zvGatherOffsets*)malloc((size_t)w * (sizeof(zvGatherOffsets) + BYTES));
  if (!from) return;
  uint8_t* work = (uint8_t*)(from + w);
  const int32_t* offsets = job->offsets + (size_t)f * (size_t)h;
  const size_t ns = (size_t)job->newRowPixels * BYTES, os = (size_t)job->oldRowPixels * BYTES;
  const int32_t newLast = LastGatherOffset(w, h, job->newRowPixels, BYTES);
  const int32_t oldLast = LastGatherOffset(w, h, job->oldRowPixels, BYTES);
  int32_t* rowOffsets = job->type == 1 && CpuLevel() >= ZV_CPU_AVX2 && newLast >= 0 && oldLast >= 0
                            ? (int32_t*)malloc((size_t)w * 3 * sizeof(int32_t))
                            : nullptr;
  if (rowOffsets) {
    // Radial, with 32-bit offsets: both pictures gathered and blended on
    // wide vectors.
    int32_t *no = rowOffsets, *oo = rowOffsets + w, *rows = rowOffsets + 2 * w;
    const int32_t ns32 = job->newRowPixels * BYTES, os32 = job->oldRowPixels * BYTES;
    const bool centred = CentredColumns(job->columnDistances, w);
    for (int32_t i = first; i < end; i++) {
      uint8_t* out = job->outPixels + (size_t)(i - first) * (size_t)job->outRowPixels * BYTES;
      const int32_t* distances = job->distances + job->rowDistances[i];
      if (!centred) {
        RadialRowOffsets(distances, job->columnDistances, offsets, i, w, h, ns32, os32, BYTES, no, oo);
      } else {
        RadialRowByDistance(distances, offsets, i, w, h, ns32, BYTES, rows, no);
        if (os32 != ns32) RadialRowByDistance(distances, offsets, i, w, h, os32, BYTES, rows, oo);
      }
      // Pictures with rows of one length share their offsets.
      const int32_t* old = centred && os32 == ns32 ? no : oo;
      GatherBlendRow<BYTES>(job->newPixels, job->oldPixels, no, old, w, level, job->format, newLast, oldLast, blend,
                            out, work);
    }
    free(rowOffsets);
  } else if (job->type == 1) {
    for (int32_t i = first; i < end; i++) {
      uint8_t* out = job->outPixels + (size_t)(i - first) * (size_t)job->outRowPixels * BYTES;
      const int32_t* distances = job->distances + job->rowDistances[i];
      // First the row every pixel comes from, then the pixels, their reads
      // known ahead.
      for (int32_t j = 0; j < w; j++) {
        // Distances beyond the table's last line read its last line.
        int32_t r = std::clamp(distances[job->columnDistances[j]], 0, h - 1);
        int64_t y = std::clamp<int64_t>((int64_t)i + offsets[r], 0, h - 1);
        from[j] = {y * (int64_t)ns + (int64_t)j * BYTES, y * (int64_t)os + (int64_t)j * BYTES};
      }
      GatherRow<BYTES>(job->newPixels, job->oldPixels, from, w, out, work);
      MixRow(blend, work, out, w, level, job->format);
    }
  } else {
    for (int32_t i = first; i < end; i++) {
      uint8_t* out = job->outPixels + (size_t)(i - first) * (size_t)job->outRowPixels * BYTES;
      // The row turned by the offset, wrapping around: two runs.
      int64_t start = ((int64_t)w + offsets[i]) % w;
      if (start < 0) start += w;
      size_t head = (size_t)(w - start) * BYTES, tail = (size_t)start * BYTES;
      const uint8_t* nr = job->newPixels + (size_t)i * ns;
      const uint8_t* orow = job->oldPixels + (size_t)i * os;
      memcpy(out, nr + tail, head);
      memcpy(out + head, nr, tail);
      memcpy(work, orow + tail, head);
      memcpy(work + head, orow, tail);
      MixRow(blend, work, out, w, level, job->format);
    }
  }
  free(from);
}

void RenderWaveFrame24(const zvWaveJob* job) { RenderWave<3>(job, BlendPixels24); }
void RenderWaveFrame32(const zvWaveJob* job) { RenderWave<4>(job, BlendPixels32); }
void RenderWaveFrame16(const zvWaveJob* job) { RenderWave<2>(job, BlendPixels16); }
