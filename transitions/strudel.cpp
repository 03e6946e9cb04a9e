// STRUDEL: the picture turned about its centre, most there and less toward
// the edges, one full turn out and back while the old picture blends into
// the new one; then the new picture itself.
#include <cstdlib>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"

static void RenderSwirl(zvSwirlJob* job, const zvFrameLocks* locks) {
  job->newPixels = locks->nw.base;
  job->oldPixels = locks->old.base;
  job->outPixels = locks->out.base;
  job->newRowPixels = locks->nw.rowPixels;
  job->oldRowPixels = locks->old.rowPixels;
  job->outRowPixels = locks->out.rowPixels;
  job->format = locks->nw.format;
  // Both pictures are read at one index: only with rows of one length.
  if (job->newRowPixels != job->oldRowPixels) return;
  switch (locks->nw.bytesPerPixel) {
    case 3: RenderSwirlFrame24(job); break;
    case 4: RenderSwirlFrame32(job); break;
    case 2: RenderSwirlFrame16(job); break;
    default: break;
  }
}

int32_t PlayStrudel(zvTransitionParams* p) {
  int32_t step = SpeedConstantStep(p->speed, 16, 8, 4);
  if (step == 0) step = LimitStep(p->speed, 2, 16);
  const int32_t w = p->width, h = p->height;
  const size_t pixels = (size_t)w * (size_t)h;
  zvSwirlJob job{};
  job.width = w;
  job.height = h;
  zvBitmap* work = AllocScreenBitmap(w, h);
  job.falloff = (double*)malloc(pixels * sizeof(double));
  job.sine = (double*)malloc(ZV_SWIRL_STEPS * sizeof(double));
  job.cosine = (double*)malloc(ZV_SWIRL_STEPS * sizeof(double));
  // The distances make a frame read two bytes per pixel instead of eight;
  // a frame draws the same without them.
  job.distances = (uint16_t*)malloc(pixels * sizeof(uint16_t));
  int32_t result = 0;
  if (!work || !job.falloff || !job.sine || !job.cosine) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    BuildSwirlTables(&job);
    // Frames that cannot be rendered show the old picture.
    if (p->oldPicture) BlitBitmap(p->oldPicture, 0, 0, work, 0, 0, w, h);
    for (job.angle = step;; job.angle += step) {
      if (BeginEffectFrame(p)) break;
      if (job.angle > 719) {
        BlitToDisplay(p, p->newPicture, 0, 0, p->x, p->y, w, h, w, h, nullptr, nullptr);
        EndEffectFrame();
        break;
      }
      zvFrameLocks locks;
      if (p->oldPicture && LockFramePictures(p->newPicture, p->oldPicture, work, w, h, &locks)) {
        RenderSwirl(&job, &locks);
        UnlockFramePictures(&locks);
      }
      ShowWork(p, work);
      EndEffectFrame();
    }
  }
  DisposeBitmap(work);
  free(job.falloff);
  free(job.sine);
  free(job.cosine);
  free(job.distances);
  return result;
}
