// Scaled whole pictures for the squashing effects, band by band.
#include "transitions/squash.h"

#include <algorithm>
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/geometry.h"
#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "transitions/band_rounds.h"

// Pixels per band: a band of rows small enough to stay in the cache between
// its scaling and its copy to the display; a band of columns wide enough that
// its short rows still copy quickly.
enum : int32_t { SQUASH_ROW_BAND_PIXELS = 1 << 16, SQUASH_COLUMN_BAND_PIXELS = 1 << 19 };

int32_t OpenSquashWork(const zvTransitionParams* p, int32_t vertical, zvSquashWork* work) {
  *work = {};
  work->vertical = vertical;
  const int32_t across = vertical ? p->height : p->width;  // the length of one band line
  const int32_t budget = vertical ? SQUASH_COLUMN_BAND_PIXELS : SQUASH_ROW_BAND_PIXELS;
  work->lines = std::clamp(budget / std::max(across, 1), 1, std::max(vertical ? p->width : p->height, 1));
  // No more slots than a frame has bands.
  const int32_t count = std::max(vertical ? p->width : p->height, 1);
  work->slots = std::min(BandSlots(ZV_SQUASH_MOST_SLOTS, p->width, p->height), (count + work->lines - 1) / work->lines);
  const int32_t bandWidth = vertical ? work->lines : p->width, bandHeight = vertical ? p->height : work->lines;
  if (AllocSlotBands(&work->block, bandWidth, bandHeight, work->slots, work->bands) != 0) return ZV_ERR_OUT_OF_MEMORY;
  const size_t entries = (size_t)std::max(p->width, 0) + (size_t)std::max(p->height, 0) + 2;
  for (int32_t k = 0; k < work->slots && work->slots > 1; k++) {
    if ((work->tables[k] = (int32_t*)malloc(entries * sizeof(int32_t))) == nullptr) {
      CloseSquashWork(work);
      return ZV_ERR_OUT_OF_MEMORY;
    }
  }
  return 0;
}

void CloseSquashWork(zvSquashWork* work) {
  FreeSlotBands(&work->block, ZV_SQUASH_MOST_SLOTS, work->bands);
  for (int32_t k = 0; k < ZV_SQUASH_MOST_SLOTS; k++) free(work->tables[k]);
  *work = {};
}

namespace {

struct Scaled {
  const zvTransitionParams* p;
  zvSquashWork* work;
  const zvBitmap* picture;
  int32_t x, y, size;
};

// Lines first .. first + n - 1 of the picture scaled into the slot's band,
// as ScaleImage would scale them, with the slot's own tables: the bands of
// a round are scaled at the same time.
void ScaleBand(void* context, int32_t slot, int32_t first, int32_t n) {
  const Scaled* s = (const Scaled*)context;
  const zvTransitionParams* p = s->p;
  zvBitmap* band = s->work->bands[slot];
  zvLockedPixels sl(const_cast<zvBitmap*>(s->picture)), dl(band);
  if (!sl.lockHandle || !dl.lockHandle) return;
  const bool vertical = s->work->vertical != 0;
  const int32_t x = vertical ? first : 0, y = vertical ? 0 : first;
  zvScaleJob job = {};
  SetPixelView(&job, &sl, nullptr, nullptr, x, y, &dl, nullptr, nullptr);
  job.sourceWidth = vertical ? n : p->width;
  job.sourceHeight = vertical ? p->height : n;
  job.destWidth = vertical ? n : s->size;
  job.destHeight = vertical ? s->size : n;
  job.format = sl.format;
  job.bytesPerPixel = sl.bytesPerPixel;
  job.xTable = s->work->tables[slot];
  job.yTable = job.xTable + p->width + 1;
  job.visibleWidth = dl.width;
  job.visibleHeight = dl.height;
  ScalePixels(&job);
}

void ShowBand(void* context, int32_t slot, int32_t first, int32_t n) {
  const Scaled* s = (const Scaled*)context;
  zvBitmap* band = s->work->bands[slot];
  if (s->work->vertical)
    BlitToDisplay(s->p, {.source = band, .dx = s->x + first, .dy = s->y, .width = n, .height = s->size,
                         .sourceWidth = band->Width, .sourceHeight = band->Height});
  else
    BlitToDisplay(s->p, {.source = band, .dx = s->x, .dy = s->y + first, .width = s->size, .height = n,
                         .sourceWidth = band->Width, .sourceHeight = band->Height});
}

// Whether the bands can be scaled on the workers: the picture and the bands
// share a format and the picture holds every line the bands read.
bool ScaledOnWorkers(const zvTransitionParams* p, const zvSquashWork* work, const zvBitmap* picture) {
  return work->slots > 1 && picture->Kind == ZV_BITMAP_PIXELS && picture->Format == work->bands[0]->Format &&
         picture->Width >= p->width && picture->Height >= p->height;
}

}  // namespace

int32_t ShowScaled(const zvTransitionParams* p, zvSquashWork* work, const zvBitmap* picture, int32_t x, int32_t y,
                   int32_t size) {
  if (picture == nullptr || size < 1) return 0;
  const int32_t W = p->width, H = p->height;
  const int32_t count = work->vertical ? W : H;
  if (ScaledOnWorkers(p, work, picture) && size <= (work->vertical ? H : W)) {
    Scaled s{p, work, picture, x, y, size};
    const zvBandRounds rounds = {&s, count, work->lines, work->slots, ScaleBand, ShowBand};
    RunBandRounds(&rounds);
    return 0;
  }
  zvBitmap* band = work->bands[0];
  for (int32_t first = 0; first < count; first += work->lines) {
    const int32_t n = std::min(work->lines, count - first);
    int32_t code;
    if (work->vertical) {
      code = ScaleImage({.source = picture, .sx = first, .destination = band, .sourceWidth = n, .sourceHeight = H,
                         .destWidth = n, .destHeight = size});
      if (code == 0) BlitToDisplay(p, {.source = band, .dx = x + first, .dy = y, .width = n, .height = size,
                                       .sourceWidth = band->Width, .sourceHeight = band->Height});
    } else {
      code = ScaleImage({.source = picture, .sy = first, .destination = band, .sourceWidth = W, .sourceHeight = n,
                         .destWidth = size, .destHeight = n});
      if (code == 0) BlitToDisplay(p, {.source = band, .dx = x, .dy = y + first, .width = size, .height = n,
                                       .sourceWidth = band->Width, .sourceHeight = band->Height});
    }
    if (code != 0) return code;
  }
  return 0;
}
