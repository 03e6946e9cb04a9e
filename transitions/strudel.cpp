// STRUDEL: the picture turned about its centre, most there and less toward
// the edges, one full turn out and back while the old picture blends into
// the new one; then the new picture itself. Each frame is rendered a band
// of rows of the upper half at a time, together with the rows that mirror
// them through the centre, the bands of a round on the frame workers, and
// shown in order.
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

struct Strudel {
  zvSwirlJob job;
  int32_t step;
  int32_t slots;
  zvBitmap* bands[kMostSlots];    // rows of the upper half
  zvBitmap* mirrors[kMostSlots];  // the rows that mirror them
  zvSlotBands bandBlock, mirrorBlock;
  const zvTransitionParams* p;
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

void BuildSwirlBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  Strudel* s = (Strudel*)context;
  zvSwirlJob job = s->job;
  zvLockedPixels out(s->bands[slot]), mirror(s->mirrors[slot]);
  if (!out.lockHandle || !mirror.lockHandle) return;
  job.outPixels = out.base;
  job.outRowPixels = out.rowPixels;
  job.mirrorPixels = mirror.base;
  job.firstRow = y0;
  job.rowCount = rows;
  RenderSwirl(&job, out.bytesPerPixel);
}

void ShowSwirlBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  Strudel* s = (Strudel*)context;
  const zvTransitionParams* p = s->p;
  const int32_t w = p->width, h = p->height, ch = h / 2;
  BlitToDisplay(p, {.source = s->bands[slot], .dx = p->x, .dy = p->y + y0, .width = w, .height = rows,
                    .sourceWidth = w, .sourceHeight = rows});
  // The mirrored rows: below the centre row, inside the picture.
  const int32_t last = 2 * ch - y0 < h - 1 ? 2 * ch - y0 : h - 1;
  const int32_t first = 2 * ch - (y0 + rows) + 1 > ch + 1 ? 2 * ch - (y0 + rows) + 1 : ch + 1;
  if (last >= first)
    BlitToDisplay(p, {.source = s->mirrors[slot], .dx = p->x, .dy = p->y + first, .width = w,
                      .height = last - first + 1, .sourceWidth = w, .sourceHeight = last - first + 1});
}

bool DrawSwirl(void* context, const zvTransitionParams* p, const zvPictureLocks* locks) {
  Strudel* s = (Strudel*)context;
  zvSwirlJob* job = &s->job;
  // The bands are built in the pictures' own format, or not at all.
  for (int32_t k = 0; k < s->slots; k++)
    if (s->bands[k]->Format != locks->nw.format || s->mirrors[k]->Format != locks->nw.format) return false;
  job->newPixels = locks->nw.base;
  job->oldPixels = locks->old.base;
  job->newRowPixels = locks->nw.rowPixels;
  job->oldRowPixels = locks->old.rowPixels;
  job->format = locks->nw.format;
  s->p = p;
  const zvBandRounds rounds = {s, p->height / 2 + 1, s->bands[0]->Height, s->slots, BuildSwirlBand, ShowSwirlBand};
  RunBandRounds(&rounds);
  return true;
}

void BuildDistanceRows(void* context, int32_t y0, int32_t rows) {
  BuildSwirlDistanceRows((const zvSwirlJob*)context, y0, rows);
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
  s.slots = BandSlots(kMostSlots, w, h);
  bool bands = AllocSlotBands(&s.bandBlock, w, bandRows, s.slots, s.bands) == 0;
  bands = AllocSlotBands(&s.mirrorBlock, w, bandRows, s.slots, s.mirrors) == 0 && bands;
  job.sine = (double*)malloc(ZV_SWIRL_STEPS * sizeof(double));
  job.cosine = (double*)malloc(ZV_SWIRL_STEPS * sizeof(double));
  // The falloff of a pixel follows from its whole distance from the centre:
  // the swirl keeps the distances (two bytes a pixel) instead of the
  // falloff values (eight), and draws the same; and only those of the rows
  // down to the centre row, whose mirrors below have the same.
  job.distanceRows = h / 2 + 1;
  const size_t distanceBytes = (size_t)w * (size_t)job.distanceRows * sizeof(uint16_t);
  job.distances = (uint16_t*)AllocLargeBlock(distanceBytes);
  int32_t result = 0;
  if (!bands || !job.distances || !job.sine || !job.cosine) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    // The sines and cosines here, the distances in runs of rows on the
    // frame workers.
    uint16_t* distances = job.distances;
    job.distances = nullptr;
    BuildSwirlTables(&job);
    job.distances = distances;
    RunRowPieces(job.distanceRows, ZV_BLEND_BAND_ROWS, (int64_t)w * h, BuildDistanceRows, &job);
    const zvRenderedFrames frames = {&s, NextAngle, DrawSwirl};
    PlayRenderedFrames(p, &frames);
  }
  FreeSlotBands(&s.bandBlock, s.slots, s.bands);
  FreeSlotBands(&s.mirrorBlock, s.slots, s.mirrors);
  free(job.sine);
  free(job.cosine);
  FreeLargeBlock(job.distances, distanceBytes);
  return result;
}
