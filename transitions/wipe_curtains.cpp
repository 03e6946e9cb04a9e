// Curtains (ids 24..27): two strips open from the middle towards both edges,
// or close from both edges towards the middle.
#include <algorithm>

#include "transitions/wipe.h"

// Told for VOPENCURTAIN (strips of columns); with the axes swapped,
// HOPENCURTAIN (strips of rows).
static int32_t PlayOpenCurtain(zvTransitionParams* p, bool swapAxes) {
  if (!WipeHasPicture(p)) return 0;
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  int64_t s = SpeedToStep(p->speed, (int32_t)extentA, 140, 60, 320);
  // a: where the rightward strip starts; c: where the leftward strip ends.
  int64_t a = extentA / 2 - 1, c = extentA / 2;
  if (s > extentA - 1) {
    s = extentA - 1;
    a = 0;
    c = extentA - 1;
  }
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    DrawWipeRect(p, swapAxes, a, 0, s + 1, extentB);
    DrawWipeRect(p, swapAxes, c - s, 0, s + 1, extentB);
    EndEffectFrame();
    if (a == extentA - s - 1) return 0;
    a = a + 2 * s + 1 > extentA - 1 ? extentA - s - 1 : a + s + 1;
    c = c - s - 1 - s < 0 ? s : c - s - 1;
  }
}

// Told for HCLOSECURTAIN (bands of rows); with the axes swapped,
// VCLOSECURTAIN (bands of columns).
static int32_t PlayCloseCurtain(zvTransitionParams* p, bool swapAxes) {
  if (!WipeHasPicture(p)) return 0;
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  int64_t half = extentB / 2;
  int64_t s = SpeedToStep(p->speed, (int32_t)extentB, 140, 60, 320);
  if (s > half) s = 1;
  // o: where the top band starts; e: the bottom band's edge.
  int64_t o = 0, e = extentB - 1;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    e -= s;
    DrawWipeRect(p, swapAxes, 0, o, extentA, s + 1);
    DrawWipeRect(p, swapAxes, 0, e, extentA, s + 1);
    EndEffectFrame();
    if (o == half) return 0;
    e -= 1;
    o = std::min(half, o + s + 1);
  }
}

int32_t PlayVOpenCurtain(zvTransitionParams* p) { return PlayOpenCurtain(p, false); }
int32_t PlayHOpenCurtain(zvTransitionParams* p) { return PlayOpenCurtain(p, true); }
int32_t PlayHCloseCurtain(zvTransitionParams* p) { return PlayCloseCurtain(p, false); }
int32_t PlayVCloseCurtain(zvTransitionParams* p) { return PlayCloseCurtain(p, true); }
