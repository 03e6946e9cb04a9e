// The FLOW effects: the new picture flows in band by band, its front line
// smeared over the rest of the area up to the far edge. Top and bottom work on
// rows, left and right on columns; with the reverse flag the front runs the
// other way and the last frame leaves the area as it is without the object.
//
// Each frame builds the changed lines in a work bitmap F of the picture's size:
// with a mask or alpha channel F first gets the old display under those lines
// (from the whole-display snapshot), then the band of the new picture and the
// smeared line go in through the mask or alpha channel, and F's changed lines
// go to the display.
#include <algorithm>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "transitions/slide_lines.h"
#include "transitions/transition.h"

namespace {

const int32_t kWorkFlags = BLIT_NOCLIP | BLIT_NOSPRITES;

struct Flow {
  zvTransitionParams* p;
  zvBitmap* work;
  bool columns;  // lines are columns (left, right) rather than rows (top, bottom)
  bool masked;   // the new picture has a mask or an alpha channel
  int32_t extent;
  zvBitmap* rowPicture = nullptr;  // columns through an alpha channel: one row of the smeared pixel
  zvPlane* rowAlpha = nullptr;     // and its alpha value
};

// Lines a..b-1 of the old display under the picture into F.
void CopyOld(const Flow& f, int32_t a, int32_t b) {
  const zvTransitionParams* p = f.p;
  if (p->oldPicture == nullptr || b <= a) return;
  if (f.columns)
    CopyBitmapClipped(p->oldPicture, p->x + a, p->y, f.work, a, 0, b - a, p->height, p->destWidth, p->destHeight,
                      p->width, p->height);
  else
    CopyBitmapClipped(p->oldPicture, p->x, p->y + a, f.work, 0, a, p->width, b - a, p->destWidth, p->destHeight,
                      p->width, p->height);
}

// Lines a..b-1 of the new picture into the same lines of F.
void DrawBand(const Flow& f, int32_t a, int32_t b) {
  const zvTransitionParams* p = f.p;
  a = std::max(a, 0);
  b = std::min(b, f.extent);
  if (b <= a) return;
  if (f.columns)
    BlitRect(p->newPicture, a, 0, f.work, a, 0, b - a, p->height, p->width, p->height, p->width, p->height,
             kWorkFlags, p->newMask, p->newAlpha);
  else
    BlitRect(p->newPicture, 0, a, f.work, 0, a, p->width, b - a, p->width, p->height, p->width, p->height,
             kWorkFlags, p->newMask, p->newAlpha);
}

// Line `line` of the new picture into each line first..last of F.
void Smear(const Flow& f, int32_t line, int32_t first, int32_t last) {
  const zvTransitionParams* p = f.p;
  if (f.columns)
    SmearColumn(p->newPicture, line, p->width, p->height, p->newMask, p->newAlpha, f.work, first, last, f.rowPicture,
                f.rowAlpha);
  else
    SmearRow(p->newPicture, line, p->width, p->height, p->newMask, p->newAlpha, f.work, first, last);
}

// Lines a..b-1 of F to their place on the display.
void Show(const Flow& f, int32_t a, int32_t b) {
  zvTransitionParams* p = f.p;
  a = std::max(a, 0);
  b = std::min(b, f.extent);
  if (b <= a) return;
  if (f.columns)
    BlitToDisplay(p, f.work, a, 0, p->x + a, p->y, b - a, p->height, p->width, p->height, nullptr, nullptr);
  else
    BlitToDisplay(p, f.work, 0, a, p->x, p->y + a, p->width, b - a, p->width, p->height, nullptr, nullptr);
}

// One frame of a front at line t with the band u..t-1: the band, the front
// line smeared from t to the far edge, and everything from u on shown.
void FrontFrame(const Flow& f, int32_t u, int32_t t) {
  if (f.masked) CopyOld(f, u, f.extent);
  DrawBand(f, u, t);
  Smear(f, t - 1, t, f.extent - 1);
  Show(f, u, f.extent);
}

// The front enters at line 0 and moves towards the far edge (top, left).
void FlowFromStart(const Flow& f, int32_t o) {
  const int32_t n = f.extent;
  if (!f.p->reverse) {
    for (int32_t t = o;; t += o) {
      bool last = t >= n;
      if (last) t = n;
      if (BeginEffectFrame(f.p)) return;
      FrontFrame(f, std::max(t - o, 0), t);
      EndEffectFrame();
      if (last) return;
    }
  }
  for (int32_t t = n - o;; t -= o) {
    bool last = t < o;
    if (BeginEffectFrame(f.p)) return;
    if (last) {
      CopyOld(f, 0, n);
      Show(f, 0, n);
    } else {
      FrontFrame(f, t - o, t);
    }
    EndEffectFrame();
    if (last) return;
  }
}

// The band starts at the far edge and moves towards line 0 (bottom, right);
// the line just before the band is smeared back to line 0.
void FlowFromEnd(const Flow& f, int32_t o) {
  const int32_t n = f.extent;
  for (int32_t k = 1;; k++) {
    int32_t c;
    bool last;
    if (!f.p->reverse) {
      c = n - k * o;
      last = c <= 0;
      if (last) c = 0;
    } else {
      c = k * o;
      last = c >= n - o;
      if (last) c = n - o;
    }
    bool gone = last && f.p->reverse;  // the last frame of a disappearance
    int32_t end = gone ? n : std::min(c + o, n);
    if (BeginEffectFrame(f.p)) return;
    if (f.masked || gone) CopyOld(f, 0, end);
    if (!gone) {
      DrawBand(f, c, c + o);
      Smear(f, c - 1, 0, c - 1);
    }
    Show(f, 0, end);
    EndEffectFrame();
    if (last) return;
  }
}

int32_t PlayFlow(zvTransitionParams* p, bool columns, bool fromEnd) {
  if (p->width < 1 || p->height < 1 || p->newPicture == nullptr) return 0;
  int32_t o = columns ? SpeedToStep(p->speed, p->width, 30, 10, 80) : SpeedToStep(p->speed, p->height, 50, 20, 120);
  o = std::clamp(o, 1, 30);
  Flow f{p, AllocScreenBitmap(p->width, p->height), columns, p->newMask != nullptr || p->newAlpha != nullptr,
         columns ? p->width : p->height};
  const bool needRows = columns && p->newMask == nullptr && p->newAlpha != nullptr;
  if (needRows) {
    f.rowPicture = AllocScreenBitmap(p->width, 1);
    f.rowAlpha = AllocChunkyPlane(p->width, 1, 1);
  }
  int32_t result = 1000;
  if (f.work != nullptr && (!needRows || (f.rowPicture != nullptr && f.rowAlpha != nullptr))) {
    if (fromEnd) FlowFromEnd(f, o);
    else FlowFromStart(f, o);
    result = 0;
  }
  DisposeBitmap(f.work);
  DisposeBitmap(f.rowPicture);
  if (f.rowAlpha != nullptr) FreePlane(f.rowAlpha);
  return result;
}

}  // namespace

int32_t PlayHFlowTop(zvTransitionParams* p) { return PlayFlow(p, false, false); }
int32_t PlayHFlowBottom(zvTransitionParams* p) { return PlayFlow(p, false, true); }
int32_t PlayVFlowLeft(zvTransitionParams* p) { return PlayFlow(p, true, false); }
int32_t PlayVFlowRight(zvTransitionParams* p) { return PlayFlow(p, true, true); }
