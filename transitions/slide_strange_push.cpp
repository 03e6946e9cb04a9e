// STRANGEPUSH: the even rows of the new picture slide in from one side and
// the odd rows from the other (from the left and right for 99, from the top
// and bottom for 100), over the old display under the picture; each frame
// shows the whole area at the object's position.
//
// A frame depends on its offset k alone: with an even step every row keeps
// its parity class from frame to frame, so what an earlier frame slid in is
// slid in further now, and the last frame covers every row. So no work
// picture of the whole area is kept: each frame is built a band of rows at a
// time from the snapshot and the new picture, the bands of a round on the
// frame workers, and each band shown once it is built. A row of the band
// takes a row of the new picture when the source row is of the set that
// slides in there, which is what blitting a picture of those rows through a
// mask of those rows would give.
#include <algorithm>

#include "base/error_codes.h"
#include "gfx/raster.h"
#include "transitions/band_rounds.h"
#include "transitions/blend_frames.h"
#include "transitions/slot_bands.h"
#include "transitions/transition.h"

namespace {

struct StrangePush {
  zvTransitionParams* p;
  bool vertical;
  int32_t k;
  int32_t slots;
  zvBitmap* bands[kMostSlots];
  zvSlotBands block;
};

// 99: row y of the set of its parity takes the new picture's columns
// W - k..W-1 at 0 (even rows) or columns 0..k-1 at W - k (odd rows).
void SlideRowsIn(const zvBitmap* nw, zvBitmap* band, int32_t y0, int32_t rows, int32_t W, int32_t k) {
  for (int32_t y = y0; y < y0 + rows; y++) {
    if ((y & 1) == 0) BlitBitmap(nw, W - k, y, band, 0, y - y0, k, 1);
    else BlitBitmap(nw, 0, y, band, W - k, y - y0, k, 1);
  }
}

// 100: the even source rows H - k..H-1 go to rows 0..k-1, the odd source
// rows 0..k-1 to rows H - k..H-1. A row both sets reach takes the even one,
// except at the full extent, where the odd one comes last.
void SlideColumnsIn(const zvBitmap* nw, zvBitmap* band, int32_t y0, int32_t rows, int32_t W, int32_t H, int32_t k) {
  for (int32_t r = y0; r < y0 + rows; r++) {
    const int32_t even = H - k + r, odd = r - (H - k);
    const bool fromEven = r < k && (even & 1) == 0, fromOdd = r >= H - k && (odd & 1) == 1;
    if (fromEven && (!fromOdd || k < H)) BlitBitmap(nw, 0, even, band, 0, r - y0, W, 1);
    else if (fromOdd) BlitBitmap(nw, 0, odd, band, 0, r - y0, W, 1);
  }
}

void BuildPushBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  StrangePush* s = (StrangePush*)context;
  const zvTransitionParams* p = s->p;
  const int32_t W = p->width, H = p->height;
  zvBitmap* band = s->bands[slot];
  // The old display under the band; black where there is none.
  const bool covered = p->oldPicture != nullptr && p->x >= 0 && (int64_t)p->x + W <= p->destWidth &&
                       (int64_t)p->y + y0 >= 0 && (int64_t)p->y + y0 + rows <= p->destHeight;
  if (!covered) FillRectRGB(band, 0, 0, W, rows, 0);
  if (p->oldPicture != nullptr)
    CopyBitmapClipped(p->oldPicture, band, {.sx = p->x, .sy = p->y + y0, .width = W, .height = rows,
                                            .sourceWidth = p->destWidth, .sourceHeight = p->destHeight,
                                            .destWidth = W, .destHeight = rows});
  if (s->vertical) SlideColumnsIn(p->newPicture, band, y0, rows, W, H, s->k);
  else SlideRowsIn(p->newPicture, band, y0, rows, W, s->k);
}

void ShowPushBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  StrangePush* s = (StrangePush*)context;
  zvTransitionParams* p = s->p;
  BlitToDisplay(p, {.source = s->bands[slot], .dx = p->x, .dy = p->y + y0, .width = p->width, .height = rows,
                    .sourceWidth = p->width, .sourceHeight = rows});
}

}  // namespace

int32_t PlayStrangePush(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  if (W < 1 || H < 1 || p->newPicture == nullptr) return 0;
  StrangePush s{};
  s.p = p;
  s.vertical = p->effect == ZV_FX_VSTRANGEPUSH;
  const int32_t n = s.vertical ? H : W;
  // The step is even so that each row keeps its parity class; a step past
  // the extent plays the extent's one frame.
  int32_t step = std::min(SpeedToStep(p->speed, n, 60, 120, 30), n);
  step += step & 1;
  s.slots = BandSlots(kMostSlots, W, H);
  const bool ok = AllocSlotBands(&s.block, W, std::min(H, (int32_t)ZV_BLEND_BAND_ROWS), s.slots, s.bands) == 0;
  int32_t result = ZV_ERR_OUT_OF_MEMORY;
  if (ok) {
    result = 0;
    for (int64_t kk = step;; kk += step) {
      const bool last = kk >= n;
      s.k = last ? n : (int32_t)kk;
      if (BeginEffectFrame(p)) break;
      const zvBandRounds rounds = {&s, H, s.bands[0]->Height, s.slots, BuildPushBand, ShowPushBand};
      RunBandRounds(&rounds);
      EndEffectFrame();
      if (last) break;
    }
  }
  FreeSlotBands(&s.block, s.slots, s.bands);
  return result;
}
