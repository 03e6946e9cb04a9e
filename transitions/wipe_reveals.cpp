// Reveals (ids 30..33): one strip of s + 1 lines travels from one edge to
// the other.
#include "transitions/wipe.h"

// Told for REVEALLEFT (from the left edge rightwards); with the axes
// swapped, REVEALTOP.
static int32_t PlayRevealForward(zvTransitionParams* p, bool swapAxes) {
  if (!WipeHasPicture(p)) return 0;
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  const int64_t s = WipeStep(p->speed, extentA, 70, 30, 200, extentA - 1);
  int64_t o = 0;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    DrawWipeRect(p, swapAxes, o, 0, s + 1, extentB);
    EndEffectFrame();
    int64_t r = o + s + 1;
    if (r == extentA) return 0;
    o = r + s >= extentA ? extentA - s - 1 : r;
  }
}

// Told for REVEALRIGHT (from the right edge leftwards); with the axes
// swapped, REVEALBOTTOM.
static int32_t PlayRevealBackward(zvTransitionParams* p, bool swapAxes) {
  if (!WipeHasPicture(p)) return 0;
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  const int64_t s = WipeStep(p->speed, extentA, 70, 30, 200, extentA - 1);
  int64_t e = extentA - 1;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    DrawWipeRect(p, swapAxes, e - s, 0, s + 1, extentB);
    EndEffectFrame();
    if (e == s) return 0;
    e = 2 * s < e ? e - s - 1 : s;
  }
}

int32_t PlayRevealLeft(zvTransitionParams* p) { return PlayRevealForward(p, false); }
int32_t PlayRevealTop(zvTransitionParams* p) { return PlayRevealForward(p, true); }
int32_t PlayRevealRight(zvTransitionParams* p) { return PlayRevealBackward(p, false); }
int32_t PlayRevealBottom(zvTransitionParams* p) { return PlayRevealBackward(p, true); }
