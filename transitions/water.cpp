// WATER1 to WATER4: the old picture ripples into the new one, radially
// (WATER1, WATER2) or as a horizontal wave (WATER3, WATER4), over 60 or 120
// frames; the last frame shows the new picture itself. Each frame is
// rendered and shown a band of rows at a time.
#include <cstdlib>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"

namespace {

struct Water {
  zvWaveJob job;
  zvBitmap* band;
};

bool NextWave(void* context) {
  zvWaveJob* job = &((Water*)context)->job;
  return ++job->frame < job->frames;
}

bool DrawWave(void* context, const zvTransitionParams* p, const zvPictureLocks* locks) {
  Water* water = (Water*)context;
  zvWaveJob* job = &water->job;
  const int32_t h = p->height, bandRows = water->band->Height;
  job->newPixels = locks->nw.base;
  job->oldPixels = locks->old.base;
  job->newRowPixels = locks->nw.rowPixels;
  job->oldRowPixels = locks->old.rowPixels;
  job->format = locks->nw.format;
  for (int32_t y0 = 0; y0 < h; y0 += bandRows) {
    zvBitmapLock out;
    if (!LockBitmapPixels(water->band, &out)) return false;
    const bool same = out.format == locks->nw.format;
    job->outPixels = out.base;
    job->outRowPixels = out.rowPixels;
    job->firstRow = y0;
    job->rowCount = h - y0 < bandRows ? h - y0 : bandRows;
    switch (same ? locks->nw.bytesPerPixel : 0) {
      case 3: RenderWaveFrame24(job); break;
      case 4: RenderWaveFrame32(job); break;
      case 2: RenderWaveFrame16(job); break;
      default: break;
    }
    UnlockBitmapPixels(&out);
    if (!same) return false;
    BlitToDisplay(p, water->band, 0, 0, p->x, p->y + y0, p->width, job->rowCount, p->width, job->rowCount, nullptr,
                  nullptr);
  }
  return true;
}

}  // namespace

int32_t PlayWater(zvTransitionParams* p) {
  const int32_t w = p->width, h = p->height;
  const bool slow = p->effect == 135 || p->effect == 137;
  Water water{};
  zvWaveJob& job = water.job;
  job.type = p->effect == 134 || p->effect == 135 ? 1 : 2;
  job.frames = slow ? 120 : 60;
  job.width = w;
  job.height = h;
  water.band = AllocScreenBitmap(w, h < ZV_BLEND_BAND_ROWS ? h : ZV_BLEND_BAND_ROWS);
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
  if (!water.band || !job.offsets || !job.rowDistances || !job.columnDistances || (job.type == 1 && !job.distances)) {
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
    const zvRenderedFrames frames = {&water, NextWave, DrawWave};
    PlayRenderedFrames(p, &frames);
  }
  DisposeBitmap(water.band);
  free(job.offsets);
  free(job.rowDistances);
  free(job.columnDistances);
  free(job.distances);
  return result;
}
