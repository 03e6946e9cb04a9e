// STRUDEL: the picture turned about its centre, most there and less toward
// the edges, one full turn out and back while the old picture blends into
// the new one; then the new picture itself. Each frame is rendered and shown
// a band of rows of the upper half at a time, together with the rows that
// mirror them through the centre.
#include <cstdlib>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"

namespace {

struct Strudel {
  zvSwirlJob job;
  int32_t step;
  zvBitmap* band;    // rows of the upper half
  zvBitmap* mirror;  // the rows that mirror them
};

bool NextAngle(void* context) {
  Strudel* s = (Strudel*)context;
  s->job.angle += s->step;
  return s->job.angle <= 719;
}

void RenderSwirl(zvSwirlJob* job, int32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 3: RenderSwirlFrame24(job); break;
    case 4: RenderSwirlFrame32(job); break;
    case 2: RenderSwirlFrame16(job); break;
    default: break;
  }
}

bool DrawSwirl(void* context, const zvTransitionParams* p, const zvPictureLocks* locks) {
  Strudel* s = (Strudel*)context;
  zvSwirlJob* job = &s->job;
  // Both pictures are read at one index: only with rows of one length.
  if (locks->nw.rowPixels != locks->old.rowPixels) return false;
  const int32_t w = p->width, h = p->height, ch = h / 2, bandRows = s->band->Height;
  job->newPixels = locks->nw.base;
  job->oldPixels = locks->old.base;
  job->newRowPixels = locks->nw.rowPixels;
  job->oldRowPixels = locks->old.rowPixels;
  job->format = locks->nw.format;
  for (int32_t y0 = 0; y0 <= ch; y0 += bandRows) {
    zvBitmapLock out, mirror;
    if (!LockBitmapPixels(s->band, &out)) return false;
    if (!LockBitmapPixels(s->mirror, &mirror)) {
      UnlockBitmapPixels(&out);
      return false;
    }
    const bool same = out.format == locks->nw.format && mirror.format == out.format;
    job->outPixels = out.base;
    job->outRowPixels = out.rowPixels;
    job->mirrorPixels = mirror.base;
    job->firstRow = y0;
    job->rowCount = ch + 1 - y0 < bandRows ? ch + 1 - y0 : bandRows;
    if (same) RenderSwirl(job, locks->nw.bytesPerPixel);
    UnlockBitmapPixels(&mirror);
    UnlockBitmapPixels(&out);
    if (!same) return false;
    BlitToDisplay(p, s->band, 0, 0, p->x, p->y + y0, w, job->rowCount, w, job->rowCount, nullptr, nullptr);
    // The mirrored rows: below the centre row, inside the picture.
    const int32_t last = 2 * ch - y0 < h - 1 ? 2 * ch - y0 : h - 1;
    const int32_t first = 2 * ch - (y0 + job->rowCount) + 1 > ch + 1 ? 2 * ch - (y0 + job->rowCount) + 1 : ch + 1;
    if (last >= first)
      BlitToDisplay(p, s->mirror, 0, 0, p->x, p->y + first, w, last - first + 1, w, last - first + 1, nullptr,
                    nullptr);
  }
  return true;
}

}  // namespace

int32_t PlayStrudel(zvTransitionParams* p) {
  int32_t step = SpeedConstantStep(p->speed, 16, 8, 4);
  if (step == 0) step = LimitStep(p->speed, 2, 16);
  const int32_t w = p->width, h = p->height;
  const int32_t bandRows = h / 2 + 1 < ZV_BLEND_BAND_ROWS ? h / 2 + 1 : ZV_BLEND_BAND_ROWS;
  Strudel s{};
  s.step = step;
  zvSwirlJob& job = s.job;
  job.width = w;
  job.height = h;
  s.band = AllocScreenBitmap(w, bandRows);
  s.mirror = AllocScreenBitmap(w, bandRows);
  job.sine = (double*)malloc(ZV_SWIRL_STEPS * sizeof(double));
  job.cosine = (double*)malloc(ZV_SWIRL_STEPS * sizeof(double));
  // The falloff of a pixel follows from its whole distance from the centre:
  // the swirl keeps the distances (two bytes a pixel) instead of the
  // falloff values (eight), and draws the same; and only those of the rows
  // down to the centre row, whose mirrors below have the same.
  job.distanceRows = h / 2 + 1;
  job.distances = (uint16_t*)malloc((size_t)w * (size_t)job.distanceRows * sizeof(uint16_t));
  int32_t result = 0;
  if (!s.band || !s.mirror || !job.distances || !job.sine || !job.cosine) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    BuildSwirlTables(&job);
    const zvRenderedFrames frames = {&s, NextAngle, DrawSwirl};
    PlayRenderedFrames(p, &frames);
  }
  DisposeBitmap(s.band);
  DisposeBitmap(s.mirror);
  free(job.sine);
  free(job.cosine);
  free(job.distances);
  return result;
}
