// WATER1 to WATER4: the old picture ripples into the new one, radially
// (WATER1, WATER2) or as a horizontal wave (WATER3, WATER4), over 60 or 120
// frames; the last frame shows the new picture itself. Each frame is
// rendered a band of rows at a time, the bands of a round on the frame
// workers, and shown in order.
//
// The radial ripple reads each pixel's distance from the centre. On one
// thread the distances of a quarter of the picture are kept in a table; on
// the frame workers each band works them out for its own rows instead, into
// a small table of its slot, so that no table of the picture's size is
// built before the first frame or read again every frame.
#include <cstdlib>

#include "base/error_codes.h"
#include "base/large_pages.h"
#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/band_rounds.h"
#include "transitions/blend_frames.h"
#include "transitions/frame_workers.h"
#include "transitions/slot_bands.h"

namespace {

struct Water {
  zvWaveJob job;
  zvBitmap* bands[kMostSlots];
  zvSlotBands block;
  int32_t* bandDistances[kMostSlots];     // a band's rows of distances (radial ripple on the workers)
  int32_t* bandRowDistances[kMostSlots];  // height entries: where each of the band's rows starts in them
  int32_t quarterWidth;
  int32_t slots;
  const zvTransitionParams* p;
  bool failed;  // a band that could not be built (a lock or another format)
};

bool NextWave(void* context) {
  zvWaveJob* job = &((Water*)context)->job;
  return ++job->frame < job->frames;
}

void BuildWaveBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  Water* water = (Water*)context;
  zvWaveJob job = water->job;
  zvLockedPixels out(water->bands[slot]);
  if (!out.lockHandle) return;
  job.outPixels = out.base;
  job.outRowPixels = out.rowPixels;
  job.firstRow = y0;
  job.rowCount = rows;
  if (water->bandDistances[slot] != nullptr) {
    const int32_t h = water->p->height, q = water->quarterWidth;
    job.distances = water->bandDistances[slot];
    job.rowDistances = water->bandRowDistances[slot];
    for (int32_t r = 0; r < rows; r++) {
      BuildWaveDistanceRow(std::abs(y0 + r - h / 2), q, job.distances + (size_t)r * (size_t)q);
      job.rowDistances[y0 + r] = r * q;
    }
  }
  switch (out.bytesPerPixel) {
    case 3: RenderWaveFrame24(&job); break;
    case 4: RenderWaveFrame32(&job); break;
    case 2: RenderWaveFrame16(&job); break;
    default: break;
  }
}

void ShowWaveBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  Water* water = (Water*)context;
  const zvTransitionParams* p = water->p;
  BlitToDisplay(p, {.source = water->bands[slot], .dx = p->x, .dy = p->y + y0, .width = p->width, .height = rows,
                    .sourceWidth = p->width, .sourceHeight = rows});
}

bool DrawWave(void* context, const zvTransitionParams* p, const zvPictureLocks* locks) {
  Water* water = (Water*)context;
  zvWaveJob* job = &water->job;
  // The bands are built in the pictures' own format, or not at all.
  for (int32_t k = 0; k < water->slots; k++)
    if (water->bands[k]->Format != locks->nw.format) return false;
  job->newPixels = locks->nw.base;
  job->oldPixels = locks->old.base;
  job->newRowPixels = locks->nw.rowPixels;
  job->oldRowPixels = locks->old.rowPixels;
  job->format = locks->nw.format;
  water->p = p;
  const zvBandRounds rounds = {water, p->height, water->bands[0]->Height, water->slots, BuildWaveBand, ShowWaveBand};
  RunBandRounds(&rounds);
  return true;
}

// The quarter distance table, filled in runs of rows on the frame workers.
struct QuarterRows {
  int32_t* distances;
  int32_t width;
};

void BuildQuarterRows(void* context, int32_t y0, int32_t rows) {
  const QuarterRows* q = (const QuarterRows*)context;
  BuildWaveDistanceRows(q->distances, q->width, y0, rows);
}

}  // namespace

int32_t PlayWater(zvTransitionParams* p) {
  const int32_t w = p->width, h = p->height;
  const bool slow = p->effect == ZV_FX_WATER2 || p->effect == ZV_FX_WATER4;
  Water water{};
  zvWaveJob& job = water.job;
  job.type = p->effect == ZV_FX_WATER1 || p->effect == ZV_FX_WATER2 ? 1 : 2;
  job.frames = slow ? 120 : 60;
  job.width = w;
  job.height = h;
  water.slots = BandSlots(kMostSlots, w, h);
  bool bands = AllocSlotBands(&water.block, w, h < ZV_BLEND_BAND_ROWS ? h : ZV_BLEND_BAND_ROWS, water.slots,
                              water.bands) == 0;
  job.offsets = (int32_t*)malloc((size_t)job.frames * (size_t)h * sizeof(int32_t));
  job.rowDistances = (int32_t*)malloc((size_t)h * sizeof(int32_t));
  job.columnDistances = (int32_t*)malloc((size_t)w * sizeof(int32_t));
  // Only the radial ripple reads distances, and only those of one quarter:
  // a pixel's distance depends on how far it lies from the centre row and
  // column. The table holds that quarter; the row distances index it.
  const int32_t quarterWidth = (w / 2 > w - 1 - w / 2 ? w / 2 : w - 1 - w / 2) + 1;
  const int32_t quarterHeight = (h / 2 > h - 1 - h / 2 ? h / 2 : h - 1 - h / 2) + 1;
  const size_t quarterBytes = (size_t)quarterWidth * (size_t)quarterHeight * sizeof(int32_t);
  const int32_t bandRows = h < ZV_BLEND_BAND_ROWS ? h : ZV_BLEND_BAND_ROWS;
  water.quarterWidth = quarterWidth;
  const bool perBand = job.type == 1 && water.slots > 1;
  if (perBand) {
    for (int32_t k = 0; k < water.slots; k++) {
      water.bandDistances[k] = (int32_t*)malloc((size_t)bandRows * (size_t)quarterWidth * sizeof(int32_t));
      water.bandRowDistances[k] = (int32_t*)malloc((size_t)h * sizeof(int32_t));
      bands = bands && water.bandDistances[k] && water.bandRowDistances[k];
    }
    job.distances = water.bandDistances[0];  // each band sets its own
  } else if (job.type == 1) {
    job.distances = (int32_t*)AllocLargeBlock(quarterBytes);
  }
  int32_t result = 0;
  if (!bands || !job.offsets || !job.rowDistances || !job.columnDistances || (job.type == 1 && !job.distances)) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    int32_t* distances = job.distances;
    job.distances = nullptr;
    BuildWaveTables(&job, slow ? 60 : 30, slow ? 10 : 20);
    job.distances = distances;
    if (distances != nullptr && !perBand) {
      QuarterRows quarter{distances, quarterWidth};
      RunRowPieces(quarterHeight, ZV_BLEND_BAND_ROWS, (int64_t)w * h, BuildQuarterRows, &quarter);
      for (int32_t k = 0; k < h; k++) job.rowDistances[k] = quarterWidth * std::abs(k - h / 2);
    }
    const zvRenderedFrames frames = {&water, NextWave, DrawWave};
    PlayRenderedFrames(p, &frames);
  }
  FreeSlotBands(&water.block, water.slots, water.bands);
  free(job.offsets);
  free(job.rowDistances);
  free(job.columnDistances);
  if (perBand) {
    for (int32_t k = 0; k < water.slots; k++) {
      free(water.bandDistances[k]);
      free(water.bandRowDistances[k]);
    }
  } else {
    FreeLargeBlock(job.distances, quarterBytes);
  }
  return result;
}
