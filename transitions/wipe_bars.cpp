// Bars (id 28): in cells of 16 x 16 pixels, vertical bars widen to 9 columns,
// one frame passes without drawing, then horizontal bars widen to the whole
// cell.
#include <algorithm>

#include "transitions/wipe.h"

static const int64_t kCell = 16;

// One bar of the given thickness at the start of every whole cell along a,
// and the leftover cells at the far end in full. Told for the vertical bars;
// with the axes swapped, the horizontal ones.
static void DrawBars(const zvTransitionParams* p, bool swapAxes, int64_t thickness) {
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  int64_t whole = extentA / kCell, rest = extentA - kCell * whole;
  for (int64_t i = 0; i < whole; i++) DrawWipeRect(p, swapAxes, kCell * i, 0, thickness, extentB);
  if (rest > 0) DrawWipeRect(p, swapAxes, kCell * whole, 0, rest, extentB);
}

int32_t PlayBars(zvTransitionParams* p) {
  if (!WipeHasPicture(p)) return 0;
  int64_t s = SpeedToStep(p->speed, (int32_t)kCell, 16, 8, 40);
  // The vertical bars: the width grows to 9.
  int64_t m = s > 8 ? 8 : 0;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    bool last = m == 8;
    DrawBars(p, false, m + 1);
    EndEffectFrame();
    if (last) break;
    m = std::min<int64_t>(8, m + s + 1);
  }
  // One frame without drawing.
  if (BeginEffectFrame(p)) return 0;
  EndEffectFrame();
  // The horizontal bars: the height grows to the whole cell.
  m = s > 15 ? 15 : 0;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    DrawBars(p, true, m + 1);
    EndEffectFrame();
    if (m == 15) return 0;
    m = std::min<int64_t>(15, m + s + 1);
  }
}
