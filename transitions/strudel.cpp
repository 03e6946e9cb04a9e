// STRUDEL: the picture turned about its centre, most there and less toward
// the edges, one full turn out and back while the old picture blends into
// the new one; then the new picture itself.
#include <cstdlib>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"

struct Strudel {
  zvSwirlJob job;
  int32_t step;
};

static bool NextAngle(void* context) {
  Strudel* s = (Strudel*)context;
  s->job.angle += s->step;
  return s->job.angle <= 719;
}

static bool RenderSwirl(void* context, const zvFrameLocks* locks) {
  zvSwirlJob* job = &((Strudel*)context)->job;
  job->newPixels = locks->nw.base;
  job->oldPixels = locks->old.base;
  job->outPixels = locks->out.base;
  job->newRowPixels = locks->nw.rowPixels;
  job->oldRowPixels = locks->old.rowPixels;
  job->outRowPixels = locks->out.rowPixels;
  job->format = locks->nw.format;
  // Both pictures are read at one index: only with rows of one length.
  if (job->newRowPixels != job->oldRowPixels) return false;
  switch (locks->nw.bytesPerPixel) {
    case 3: RenderSwirlFrame24(job); break;
    case 4: RenderSwirlFrame32(job); break;
    case 2: RenderSwirlFrame16(job); break;
    default: return false;
  }
  return true;
}

int32_t PlayStrudel(zvTransitionParams* p) {
  int32_t step = SpeedConstantStep(p->speed, 16, 8, 4);
  if (step == 0) step = LimitStep(p->speed, 2, 16);
  const int32_t w = p->width, h = p->height;
  const size_t pixels = (size_t)w * (size_t)h;
  Strudel s{};
  s.step = step;
  zvSwirlJob& job = s.job;
  job.width = w;
  job.height = h;
  zvBitmap* work = AllocScreenBitmap(w, h);
  job.sine = (double*)malloc(ZV_SWIRL_STEPS * sizeof(double));
  job.cosine = (double*)malloc(ZV_SWIRL_STEPS * sizeof(double));
  // The falloff of a pixel follows from its whole distance from the centre:
  // the swirl keeps the distances (two bytes a pixel) instead of the
  // falloff values (eight), and draws the same.
  job.distances = (uint16_t*)malloc(pixels * sizeof(uint16_t));
  int32_t result = 0;
  if (!work || !job.distances || !job.sine || !job.cosine) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    BuildSwirlTables(&job);
    const zvRenderedFrames frames = {&s, NextAngle, RenderSwirl};
    PlayRenderedFrames(p, work, &frames);
  }
  DisposeBitmap(work);
  free(job.sine);
  free(job.cosine);
  free(job.distances);
  return result;
}
