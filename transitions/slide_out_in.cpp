// SLIDE on whole background pictures (drawn at (0, 0)): the old picture slides
// out over a band of the fill colour (the effect parameter, -1 black), then
// the new picture slides in over the colour from the other side.
#include <algorithm>

#include "gfx/raster.h"
#include "transitions/transition.h"

namespace {

struct Slide {
  zvTransitionParams* p;
  bool columns;  // 101, 102 move along x; 103, 104 along y
  uint32_t colour;
};

// A picture to display position pos along the axis (0 across it).
void PictureAt(const Slide& sl, const zvBitmap* picture, int32_t pos) {
  zvTransitionParams* p = sl.p;
  if (picture == nullptr) return;
  BlitToDisplay(p, {.source = picture, .dx = sl.columns ? pos : 0, .dy = sl.columns ? 0 : pos, .width = p->width,
                    .height = p->height, .sourceWidth = p->width, .sourceHeight = p->height});
}

// The band of lines from..from+count-1 filled with the colour.
void FillLines(const Slide& sl, int32_t from, int32_t count) {
  const zvTransitionParams* p = sl.p;
  int32_t end = std::min(from + count, sl.columns ? p->destWidth : p->destHeight);
  from = std::max(from, 0);
  if (end <= from) return;
  if (sl.columns)
    FillRectRGB(p->destination, from, 0, end - from, std::min(p->height, p->destHeight), sl.colour);
  else
    FillRectRGB(p->destination, 0, from, std::min(p->width, p->destWidth), end - from, sl.colour);
}

}  // namespace

int32_t PlaySlide(zvTransitionParams* p) {
  const bool columns = p->effect == ZV_FX_SLIDELEFT || p->effect == ZV_FX_SLIDERIGHT;
  // The old picture moves towards the far edge.
  const bool forward = p->effect == ZV_FX_SLIDELEFT || p->effect == ZV_FX_SLIDETOP;
  const int32_t n = columns ? p->width : p->height;
  if (p->width < 1 || p->height < 1) return 0;
  const int32_t s = std::clamp(SpeedToStep(p->speed, n, 60, 120, 30), 1, 30);
  const Slide sl{p, columns, p->param == -1 ? 0u : (uint32_t)p->param & 0xFFFFFFu};

  // Phase 1: the old picture leaves, the band behind it is filled.
  for (int32_t pos = forward ? s : -s;; pos += forward ? s : -s) {
    const bool gone = forward ? pos >= n : n + pos <= 0;
    if (BeginEffectFrame(p)) return 0;
    if (gone) {
      FillLines(sl, forward ? n - s : 0, s);
    } else {
      FillLines(sl, forward ? pos - s : n + pos, s);
      PictureAt(sl, p->oldPicture, pos);
    }
    EndEffectFrame();
    if (gone) break;
  }
  // Phase 2: the new picture comes in from the other side.
  for (int32_t q = forward ? n + s - 2 : -n - s + 2;;) {
    q += forward ? -s : s;
    const bool in = forward ? q < 0 : q > 0;
    if (BeginEffectFrame(p)) return 0;
    PictureAt(sl, p->newPicture, in ? 0 : q);
    EndEffectFrame();
    if (in) return 0;
  }
}
