// WATER1 to WATER4: the old picture ripples into the new one, radially
// (WATER1, WATER2) or as a horizontal wave (WATER3, WATER4), over 60 or 120
// frames; the last frame shows the new picture itself.
#include <cstdlib>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"

static bool NextWave(void* context) {
  zvWaveJob* job = (zvWaveJob*)context;
  return ++job->frame < job->frames;
}

static bool RenderWave(void* context, const zvFrameLocks* locks) {
  zvWaveJob* job = (zvWaveJob*)context;
  job->newPixels = locks->nw.base;
  job->oldPixels = locks->old.base;
  job->outPixels = locks->out.base;
  job->newRowPixels = locks->nw.rowPixels;
  job->oldRowPixels = locks->old.rowPixels;
  job->outRowPixels = locks->out.rowPixels;
  job->format = locks->nw.format;
  switch (locks->nw.bytesPerPixel) {
    case 3: RenderWaveFrame24(job); break;
    case 4: RenderWaveFrame32(job); break;
    case 2: RenderWaveFrame16(job); break;
    default: return false;
  }
  return true;
}

int32_t PlayWater(zvTransitionParams* p) {
  const int32_t w = p->width, h = p->height;
  const bool slow = p->effect == 135 || p->effect == 137;
  zvWaveJob job{};
  job.type = p->effect == 134 || p->effect == 135 ? 1 : 2;
  job.frames = slow ? 120 : 60;
  job.width = w;
  job.height = h;
  zvBitmap* work = AllocScreenBitmap(w, h);
  job.offsets = (int32_t*)malloc((size_t)job.frames * (size_t)h * sizeof(int32_t));
  job.rowDistances = (int32_t*)malloc((size_t)h * sizeof(int32_t));
  job.columnDistances = (int32_t*)malloc((size_t)w * sizeof(int32_t));
  // Only the radial ripple reads distances, and only those of one quarter:
  // a pixel's distance depends on how far it lies from the centre row and
  // column. The table holds that quarter; the row distances index it.
  const int32_t quarterWidth = (w / 2 > w - 1 - w / 2 ? w / 2 : w - 1 - w / 2) + 1;
  const int32_t quarterHeight = (h / 2 > h - 1 - h / 2 ? h / 2 : h - 1 - h / 2) + 1;
  if (job.type == 1) job.distances = (int32_t*)malloc((size_t)quarterWidth * (size_t)quarterHeight * sizeof(int32_t));
  int32_t result = 0;
  if (!work || !job.offsets || !job.rowDistances || !job.columnDistances || (job.type == 1 && !job.distances)) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    int32_t* distances = job.distances;
    job.distances = nullptr;
    BuildWaveTables(&job, slow ? 60 : 30, slow ? 10 : 20);
    job.distances = distances;
    if (distances) {
      zvWaveJob quarter{};
      quarter.distances = distances;
      quarter.width = quarterWidth;
      quarter.height = quarterHeight;
      BuildWaveTables(&quarter, 0, 0);
      for (int32_t k = 0; k < h; k++) job.rowDistances[k] = quarterWidth * std::abs(k - h / 2);
    }
    const zvRenderedFrames frames = {&job, NextWave, RenderWave};
    PlayRenderedFrames(p, work, &frames);
  }
  DisposeBitmap(work);
  free(job.offsets);
  free(job.rowDistances);
  free(job.columnDistances);
  free(job.distances);
  return result;
}
