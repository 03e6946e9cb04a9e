// The FLOW effects: the new picture flows in band by band, its front line
// smeared over the rest of the area up to the far edge. Top and bottom work on
// rows, left and right on columns; with the reverse flag the front runs the
// other way and the last frame leaves the area as it is without the object.
//
// Each frame's changed lines are built in a work picture F: with a mask or
// alpha channel F first gets the old display under those lines (from the
// whole-display snapshot), then the band of the new picture and the smeared
// line go in through the mask or alpha channel, and F's changed lines go to
// the display. F holds nothing from one frame to the next, so it is never
// made whole: it is built a band of rows at a time, the bands of a round on
// the frame workers, each shown once it is built.
#include <algorithm>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "transitions/band_rounds.h"
#include "transitions/blend_frames.h"
#include "transitions/slide_lines.h"
#include "transitions/slot_bands.h"
#include "transitions/transition.h"

namespace {

const int32_t kWorkFlags = BLIT_NOCLIP | BLIT_NOSPRITES;
enum : int32_t { kNone = -1 };

struct Flow {
  zvTransitionParams* p;
  bool columns;  // lines are columns (left, right) rather than rows (top, bottom)
  bool masked;   // the new picture has a mask or an alpha channel
  int32_t extent;
  int32_t slots;
  zvBitmap* bands[kMostSlots];      // rows of F
  zvSlotBands block;
  zvBitmap* rowPictures[kMostSlots];  // columns through an alpha channel: one row of the smeared pixel
  zvPlane* rowAlphas[kMostSlots];     // and its alpha value
};

// What one frame builds in F, in lines (rows or columns): the old display
// under oldFrom..oldTo-1, the new picture's lines bandFrom..bandTo-1, the new
// picture's line smearLine in each line smearFrom..smearTo, and the lines
// showFrom..showTo-1 shown.
struct FlowFrame {
  int32_t oldFrom = 0, oldTo = 0;
  int32_t bandFrom = 0, bandTo = 0;
  int32_t smearLine = kNone, smearFrom = 0, smearTo = -1;
  int32_t showFrom = 0, showTo = 0;
};

struct FlowRound {
  Flow* f;
  const FlowFrame* frame;
  int32_t rowOffset;  // F's row of the rounds' row 0
};

// The part of lines a..b-1 that lies in the band of F rows y0..y0+rows-1
// (all of it for columns); false when empty.
bool InBand(const Flow* f, int32_t y0, int32_t rows, int32_t* a, int32_t* b) {
  *a = std::max(*a, 0);
  *b = std::min(*b, f->extent);
  if (!f->columns) {
    *a = std::max(*a, y0);
    *b = std::min(*b, y0 + rows);
  }
  return *b > *a;
}

void BuildFlowBand(void* context, int32_t slot, int32_t r0, int32_t rows) {
  const FlowRound* round = (const FlowRound*)context;
  Flow* f = round->f;
  const FlowFrame& fr = *round->frame;
  const zvTransitionParams* p = f->p;
  zvBitmap* band = f->bands[slot];
  const int32_t y0 = round->rowOffset + r0, w = p->width;
  int32_t a = fr.oldFrom, b = fr.oldTo;
  if (p->oldPicture == nullptr && InBand(f, y0, rows, &a, &b)) {
    // No old display: black, as a fresh work picture would be.
    if (f->columns) FillRectRGB(band, a, 0, b - a, rows, 0);
    else FillRectRGB(band, 0, a - y0, w, b - a, 0);
  } else if (p->oldPicture != nullptr && InBand(f, y0, rows, &a, &b)) {
    if (f->columns)
      CopyBitmapClipped(p->oldPicture, band, {.sx = p->x + a, .sy = p->y + y0, .dx = a, .width = b - a,
                                              .height = rows, .sourceWidth = p->destWidth,
                                              .sourceHeight = p->destHeight, .destWidth = w, .destHeight = rows});
    else
      CopyBitmapClipped(p->oldPicture, band, {.sx = p->x, .sy = p->y + a, .dy = a - y0, .width = w,
                                              .height = b - a, .sourceWidth = p->destWidth,
                                              .sourceHeight = p->destHeight, .destWidth = w, .destHeight = rows});
  }
  a = fr.bandFrom, b = fr.bandTo;
  if (InBand(f, y0, rows, &a, &b)) {
    if (f->columns)
      BlitRect({.source = p->newPicture, .destination = band, .area = {.sx = a, .sy = y0, .dx = a, .width = b - a,
                .height = rows, .sourceWidth = w, .sourceHeight = p->height, .destWidth = w, .destHeight = rows},
                .flags = kWorkFlags, .mask = p->newMask, .alpha = p->newAlpha});
    else
      BlitRect({.source = p->newPicture, .destination = band, .area = {.sy = a, .dy = a - y0, .width = w,
                .height = b - a, .sourceWidth = w, .sourceHeight = p->height, .destWidth = w, .destHeight = rows},
                .flags = kWorkFlags, .mask = p->newMask, .alpha = p->newAlpha});
  }
  if (fr.smearLine == kNone) return;
  const zvSmearSource source = {p->newPicture, w, p->height, p->newMask, p->newAlpha};
  if (f->columns) {
    SmearColumn(source, fr.smearLine, band, fr.smearFrom, fr.smearTo, f->rowPictures[slot], f->rowAlphas[slot], y0);
  } else {
    const int32_t first = std::max(fr.smearFrom, y0), last = std::min(fr.smearTo, y0 + rows - 1);
    if (first <= last) SmearRow(source, fr.smearLine, band, first - y0, last - y0);
  }
}

void ShowFlowBand(void* context, int32_t slot, int32_t r0, int32_t rows) {
  const FlowRound* round = (const FlowRound*)context;
  Flow* f = round->f;
  zvTransitionParams* p = f->p;
  const int32_t y0 = round->rowOffset + r0;
  int32_t a = round->frame->showFrom, b = round->frame->showTo;
  if (!InBand(f, y0, rows, &a, &b)) return;
  if (f->columns)
    BlitToDisplay(p, {.source = f->bands[slot], .sx = a, .dx = p->x + a, .dy = p->y + y0, .width = b - a,
                      .height = rows, .sourceWidth = p->width, .sourceHeight = rows});
  else
    BlitToDisplay(p, {.source = f->bands[slot], .sy = a - y0, .dx = p->x, .dy = p->y + a, .width = p->width,
                      .height = b - a, .sourceWidth = p->width, .sourceHeight = rows});
}

// Builds and shows the frame: the bands of F that hold shown lines.
void DrawFlowFrame(Flow* f, const FlowFrame& frame) {
  const int32_t from = std::max(frame.showFrom, 0), to = std::min(frame.showTo, f->extent);
  if (to <= from) return;
  FlowRound round{f, &frame, f->columns ? 0 : from};
  const int32_t rows = f->columns ? f->p->height : to - from;
  const zvBandRounds rounds = {&round, rows, f->bands[0]->Height, f->slots, BuildFlowBand, ShowFlowBand};
  RunBandRounds(&rounds);
}

// One frame of a front at line t with the band u..t-1: the band, the front
// line smeared from t to the far edge, and everything from u on shown.
FlowFrame FrontFrame(const Flow& f, int32_t u, int32_t t) {
  FlowFrame fr;
  if (f.masked) fr.oldFrom = u, fr.oldTo = f.extent;
  fr.bandFrom = u, fr.bandTo = t;
  fr.smearLine = t - 1, fr.smearFrom = t, fr.smearTo = f.extent - 1;
  fr.showFrom = u, fr.showTo = f.extent;
  return fr;
}

// The old display alone over lines 0..n-1.
FlowFrame OldFrame(int32_t n) {
  FlowFrame fr;
  fr.oldFrom = 0, fr.oldTo = n;
  fr.showFrom = 0, fr.showTo = n;
  return fr;
}

// The front enters at line 0 and moves towards the far edge (top, left).
void FlowFromStart(Flow& f, int32_t o) {
  const int32_t n = f.extent;
  if (!f.p->reverse) {
    for (int32_t t = o;; t += o) {
      bool last = t >= n;
      if (last) t = n;
      if (BeginEffectFrame(f.p)) return;
      DrawFlowFrame(&f, FrontFrame(f, std::max(t - o, 0), t));
      EndEffectFrame();
      if (last) return;
    }
  }
  for (int32_t t = n - o;; t -= o) {
    bool last = t < o;
    if (BeginEffectFrame(f.p)) return;
    DrawFlowFrame(&f, last ? OldFrame(n) : FrontFrame(f, t - o, t));
    EndEffectFrame();
    if (last) return;
  }
}

// The band starts at the far edge and moves towards line 0 (bottom, right);
// the line just before the band is smeared back to line 0.
void FlowFromEnd(Flow& f, int32_t o) {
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
    FlowFrame fr;
    if (f.masked || gone) fr.oldFrom = 0, fr.oldTo = end;
    if (!gone) {
      fr.bandFrom = c, fr.bandTo = c + o;
      fr.smearLine = c - 1, fr.smearFrom = 0, fr.smearTo = c - 1;
    }
    fr.showFrom = 0, fr.showTo = end;
    DrawFlowFrame(&f, fr);
    EndEffectFrame();
    if (last) return;
  }
}

int32_t PlayFlow(zvTransitionParams* p, bool columns, bool fromEnd) {
  if (p->width < 1 || p->height < 1 || p->newPicture == nullptr) return 0;
  int32_t o = columns ? SpeedToStep(p->speed, p->width, 30, 10, 80) : SpeedToStep(p->speed, p->height, 50, 20, 120);
  o = std::clamp(o, 1, 30);
  Flow f{};
  f.p = p;
  f.columns = columns;
  f.masked = p->newMask != nullptr || p->newAlpha != nullptr;
  f.extent = columns ? p->width : p->height;
  const bool needRows = columns && p->newMask == nullptr && p->newAlpha != nullptr;
  const int32_t bandRows = std::min(p->height, (int32_t)ZV_BLEND_BAND_ROWS);
  f.slots = BandSlots(kMostSlots, p->width, p->height);
  bool ok = AllocSlotBands(&f.block, p->width, bandRows, f.slots, f.bands) == 0;
  for (int32_t k = 0; k < f.slots; k++) {
    if (needRows) {
      ok = (f.rowPictures[k] = AllocScreenBitmap(p->width, 1)) && ok;
      ok = (f.rowAlphas[k] = AllocChunkyPlane(p->width, 1, 1)) && ok;
    }
  }
  int32_t result = ZV_ERR_OUT_OF_MEMORY;
  if (ok) {
    if (fromEnd) FlowFromEnd(f, o);
    else FlowFromStart(f, o);
    result = 0;
  }
  FreeSlotBands(&f.block, f.slots, f.bands);
  for (int32_t k = 0; k < f.slots; k++) {
    DisposeBitmap(f.rowPictures[k]);
    if (f.rowAlphas[k] != nullptr) FreePlane(f.rowAlphas[k]);
  }
  return result;
}

}  // namespace

int32_t PlayHFlowTop(zvTransitionParams* p) { return PlayFlow(p, false, false); }
int32_t PlayHFlowBottom(zvTransitionParams* p) { return PlayFlow(p, false, true); }
int32_t PlayVFlowLeft(zvTransitionParams* p) { return PlayFlow(p, true, false); }
int32_t PlayVFlowRight(zvTransitionParams* p) { return PlayFlow(p, true, true); }
