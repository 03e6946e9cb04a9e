// ROLLTOP, ROLLLEFT, WALLPAPERTOP, WALLPAPERLEFT: the picture unrolls like a
// carpet (a tight roll) or a wallpaper (a wide one) from the top down or
// from the left to the right. Reversed, the object rolls up again and the
// old picture shows where it has gone.
//
// The roll is a band of lines just ahead of the flat part: line j of the
// band shows the picture's line offsets[j] further on, so that the band
// looks like the picture wound on a cylinder. A band of columns reaches
// every row: it is copied in runs of rows on the frame workers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"
#include "transitions/frame_workers.h"

namespace {

enum : int32_t { kNoLine = -100000 };

struct Roll {
  zvTransitionParams* p;
  bool columns;
  int32_t extent;
  zvBitmap* band;      // S: the rolled lines
  zvBitmap* composed;  // P: pieces built over the old picture
  zvPlane* bandMask;   // Ms
  zvPlane* bandAlpha;  // As
  zvRollJob job;
};

// The rectangle of lines first .. last, cut to the picture; false when empty.
bool LineRect(const Roll* r, int32_t first, int32_t last, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  if (first < 0) first = 0;
  if (last > r->extent - 1) last = r->extent - 1;
  if (last < first) return false;
  *x = r->columns ? first : 0;
  *y = r->columns ? 0 : first;
  *w = r->columns ? last - first + 1 : r->p->width;
  *h = r->columns ? r->p->height : last - first + 1;
  return true;
}

// Lines first .. last of a picture (through its mask and alpha) to the
// display; a picture with a mask or alpha is laid over the old one in P
// first.
void DrawLines(Roll* r, const zvBitmap* source, const zvPlane* mask, const zvPlane* alpha, int32_t first,
               int32_t last) {
  int32_t x, y, w, h;
  zvTransitionParams* p = r->p;
  if (!LineRect(r, first, last, &x, &y, &w, &h)) return;
  if (r->composed && (mask || alpha)) {
    BlitBitmap(p->oldPicture, x, y, r->composed, x, y, w, h);
    DrawIntoWork(p, source, r->composed, x, y, w, h, mask, alpha);
    source = r->composed;
  }
  BlitToDisplay(p, {.source = source, .sx = x, .sy = y, .dx = p->x + x, .dy = p->y + y, .width = w, .height = h,
                    .sourceWidth = p->width, .sourceHeight = p->height});
}

void DrawFlat(Roll* r, int32_t first, int32_t last) {
  DrawLines(r, r->p->newPicture, r->p->newMask, r->p->newAlpha, first, last);
}

void DrawBand(Roll* r, int32_t first, int32_t count) {
  DrawLines(r, r->band, r->bandMask, r->bandAlpha, first, first + count - 1);
}

// Rows of a column band, copied in runs on the frame workers: each run is
// the same job on its rows, so every run copies the same strips and reports
// the same results.
struct RowRuns {
  const zvRollJob* job;
  zvRollJob first;  // the first run's results
};

void CopyRowRun(void* context, int32_t y0, int32_t rows) {
  RowRuns* runs = (RowRuns*)context;
  zvRollJob job = *runs->job;
  job.height = rows;
  MovePixelViewDown(&job, y0, job.bytesPerPixel);
  CopyRollStrips(&job);
  if (y0 == 0) runs->first = job;
}

// The column strips over all rows: in runs of rows on the frame workers
// when there are enough of them (counted by the cache lines their rows
// touch) to be worth waking the workers for.
void CopyColumnStrips(zvRollJob* job) {
  const int64_t work = ((int64_t)job->tableLength + 15) / 16 * 16 * job->height;
  if (!FrameWorkersFor((int64_t)job->width * job->height) || !FrameWorkersFor(work) ||
      job->height < 2 * ZV_BLEND_BAND_ROWS) {
    CopyRollStrips(job);
    return;
  }
  RowRuns runs{job, {}};
  RunRowPieces(job->height, ZV_BLEND_BAND_ROWS, (int64_t)job->width * job->height, CopyRowRun, &runs);
  job->copies = runs.first.copies;
  job->firstLine = runs.first.firstLine;
  job->positionOut = runs.first.positionOut;
}

// The band for the position rendered into S; the job's results say which
// lines it holds.
void RenderBand(Roll* r, int32_t position) {
  zvRollJob* job = &r->job;
  job->position = position;
  job->copies = 0;
  job->firstLine = kNoLine;
  job->positionOut = position;
  zvLockedPixels s(r->p->newPicture), d(r->band);
  if (!s.lockHandle || !d.lockHandle) return;
  if (s.format != d.format || s.width < r->p->width || s.height < r->p->height) return;
  SetPixelView(job, &s, r->p->newMask, r->p->newAlpha, 0, 0, &d, r->bandMask, r->bandAlpha);
  job->bytesPerPixel = s.bytesPerPixel;
  if (job->columns) CopyColumnStrips(job);
  else CopyRollStrips(job);
}

// S is written a band of columns at a time, every row of it at once, so the
// first band would touch every page of S on one thread. Its rows are
// touched here instead, shared over the frame workers (it is zero already).
void TouchRows(void* context, int32_t y0, int32_t rows) {
  zvBitmap* band = (zvBitmap*)context;
  std::memset(band->Planes[0] + (size_t)y0 * (size_t)band->BytesPerRow, 0, (size_t)rows * (size_t)band->BytesPerRow);
}

void FreeRoll(Roll* r) {
  DisposeBitmap(r->band);
  DisposeBitmap(r->composed);
  FreeMaskPlane(r->bandMask);
  FreePlane(r->bandAlpha);
}

void Unroll(Roll* r, const int32_t* positions, int32_t step) {
  zvTransitionParams* p = r->p;
  int32_t bandStart = kNoLine, flatEnd = kNoLine;
  // The first line any frame drew: on a picture shorter than the roll the
  // first band may start below the top, and nothing lays the lines above it.
  int32_t firstDrawn = kNoLine;
  for (int32_t v = step;; v += step) {
    if (BeginEffectFrame(p)) return;
    const int32_t from = bandStart != kNoLine ? bandStart : flatEnd;
    if (v > r->extent) {
      // The roll has run out: the rest lies flat, and so do the lines above
      // the first band.
      DrawFlat(r, from != kNoLine ? from : 0, r->extent - 1);
      if (firstDrawn > 0) DrawFlat(r, 0, firstDrawn - 1);
      EndEffectFrame();
      return;
    }
    RenderBand(r, positions[v]);
    if (r->job.copies > 0) {
      if (firstDrawn == kNoLine) firstDrawn = r->job.firstLine;
      if (from != kNoLine) DrawFlat(r, from, r->job.firstLine);
      DrawBand(r, r->job.firstLine, r->job.copies);
      bandStart = r->job.firstLine;
    } else {
      // Nothing left to roll ahead: the lines up to the position lie flat.
      if (from >= 0 && from < r->extent) {
        if (firstDrawn == kNoLine) firstDrawn = from;
        DrawFlat(r, from, r->job.positionOut);
        flatEnd = r->job.positionOut;
      }
      bandStart = kNoLine;
    }
    EndEffectFrame();
  }
}

void RollUp(Roll* r, const int32_t* positions, int32_t step) {
  zvTransitionParams* p = r->p;
  int32_t previous = r->extent - 1;
  for (int32_t v = r->extent;; v -= step) {
    if (BeginEffectFrame(p)) return;
    if (v < 1) {
      BlitToDisplay(p, {.source = p->oldPicture, .dx = p->x, .dy = p->y, .width = p->width, .height = p->height,
                        .sourceWidth = p->width, .sourceHeight = p->height});
      EndEffectFrame();
      return;
    }
    RenderBand(r, positions[v]);
    // A frame that rolled nothing leaves the object as it is.
    if (r->job.copies > 0) {
      const int32_t g = r->job.firstLine, after = g + r->job.copies;
      DrawBand(r, g, r->job.copies);
      // Behind the roll the old picture shows again.
      DrawLines(r, p->oldPicture, nullptr, nullptr, after, after + (previous - g + 2) - 1);
      previous = g;
    }
    EndEffectFrame();
  }
}

}  // namespace

int32_t PlayRoll(zvTransitionParams* p) {
  int32_t step = SpeedConstantStep(p->speed, 5, 2, 1);
  if (step == 0) step = LimitStep(p->speed / 5, 1, 8);
  Roll r{};
  r.p = p;
  r.columns = p->effect == ZV_FX_ROLLLEFT || p->effect == ZV_FX_WALLPAPERLEFT;
  r.extent = r.columns ? p->width : p->height;
  const bool wallpaper = p->effect == ZV_FX_WALLPAPERTOP || p->effect == ZV_FX_WALLPAPERLEFT;
  int32_t k = wallpaper ? r.extent / 2 : r.extent / 12;
  if (k < 20) k = 20;
  // Entry 0 is never read by the strips; it stays 0.
  int32_t* offsets = (int32_t*)calloc((size_t)k + 1, sizeof(int32_t));
  int32_t* positions = (int32_t*)calloc((size_t)r.extent + (size_t)step, sizeof(int32_t));
  r.band = AllocScreenBitmap(p->width, p->height);
  // Pieces are laid over the old picture only for a picture with a mask or
  // an alpha channel.
  const bool layered = p->newMask || p->newAlpha;
  if (layered) r.composed = AllocScreenBitmap(p->width, p->height);
  if (p->newMask) r.bandMask = AllocMaskPlane(r.band, p->width, p->height, 0);
  if (p->newAlpha) r.bandAlpha = AllocChunkyPlane(p->width, p->height, 0);
  int32_t result = 0;
  if (!offsets || !positions || !r.band || (layered && !r.composed) || (p->newMask && !r.bandMask) ||
      (p->newAlpha && !r.bandAlpha)) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else if (!p->oldPicture) {
    // Nothing to roll over: the end at once.
    if (!BeginEffectFrame(p)) {
      if (!p->reverse) DrawNewRect(p, 0, 0, p->width, p->height);
      EndEffectFrame();
    }
  } else {
    for (int32_t j = 1; j <= k; j++) offsets[j] = (int32_t)std::trunc(std::acos(2.0 * j / k - 1.0) * k / M_PI);
    for (int32_t m = 0; m < r.extent; m++) positions[step + m] = m;
    zvRollJob* job = &r.job;
    job->offsets = offsets;
    job->width = p->width;
    job->height = p->height;
    job->columns = r.columns;
    job->tableLength = k;
    if (r.columns && r.band->Kind == ZV_BITMAP_PIXELS && FrameWorkersFor((int64_t)p->width * p->height))
      RunRowPieces(p->height, ZV_BLEND_BAND_ROWS, (int64_t)p->width * p->height, TouchRows, r.band);
    if (p->reverse)
      RollUp(&r, positions, step);
    else
      Unroll(&r, positions, step);
  }
  FreeRoll(&r);
  free(offsets);
  free(positions);
  return result;
}
