// DISSOLVE: the new picture appears pixel by pixel in random order, each
// pixel at a random level of its own; the last frame draws it whole.
#include <cstdlib>
#include <cstring>

#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"

int32_t PlayDissolve(zvTransitionParams* p) {
  int32_t a = SpeedConstantStep(p->speed, 8, 4, 2);
  if (a == 0) a = LimitStep(p->speed, 1, 8);
  const int32_t w = p->width, h = p->height;
  const size_t pixels = (size_t)w * (size_t)h;
  zvBitmap* work = AllocScreenBitmap(w, h);
  zvPlane* reveal = AllocMaskPlane(p->newPicture, w, h, 1);
  uint8_t* thresholds = (uint8_t*)malloc(pixels);
  uint8_t* done = (uint8_t*)calloc(pixels, 1);
  int32_t result = 0;
  if (!work || !reveal || !thresholds || !done) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    for (size_t k = 0; k < pixels; k++) thresholds[k] = (uint8_t)(std::rand() % 255);
    zvRevealJob job{};
    if (p->newMask) {
      job.sourceMask = p->newMask->Planes[0];
      job.sourceMaskBytesPerRow = p->newMask->BytesPerRow;
    }
    job.revealMask = reveal->Planes[0];
    job.revealMaskBytesPerRow = reveal->BytesPerRow;
    job.width = w;
    job.height = h;
    job.thresholds = thresholds;
    job.done = done;
    const zvBitmap* old = p->oldPicture ? p->oldPicture : p->newPicture;
    for (int32_t level = a;; level += a) {
      if (BeginEffectFrame(p)) break;
      if (level > 256 - a) {
        DrawNewRect(p, 0, 0, w, h);
        EndEffectFrame();
        break;
      }
      job.level = level;
      RevealByThreshold(&job);
      BlitBitmap(old, 0, 0, work, 0, 0, w, h);
      DrawIntoWork(p, p->newPicture, work, 0, 0, w, h, reveal, nullptr);
      ShowWork(p, work);
      EndEffectFrame();
    }
  }
  DisposeBitmap(work);
  FreeMaskPlane(reveal);
  free(thresholds);
  free(done);
  return result;
}
