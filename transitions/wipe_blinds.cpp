// Blinds (ids 14..23): bands of b = 8..128 lines across the whole picture,
// each filled from its top (or left) edge, s lines per frame.
#include <algorithm>

#include "transitions/wipe.h"

// Told for HBLINDS: bands of rows; with the axes swapped, bands of columns.
static int32_t PlayBlinds(zvTransitionParams* p, bool swapAxes, int32_t order) {
  if (!WipeHasPicture(p)) return 0;
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  int64_t b = (int64_t)8 << std::clamp(order, 0, 4);
  int64_t s = SpeedToStep(p->speed, (int32_t)b, 8, 3, 20);
  int64_t count = extentB / b;
  int64_t e = s;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    // count + 1 bands: the last one partly below the picture, cut there.
    for (int64_t i = 0; i <= count; i++) DrawWipeRect(p, swapAxes, 0, e - s + i * b, extentA, s);
    EndEffectFrame();
    if (e == b) return 0;
    e = std::min(b, e + s);
  }
}

int32_t PlayHBlinds(zvTransitionParams* p) { return PlayBlinds(p, false, p->effect - ZV_FX_HBLINDS8); }
int32_t PlayVBlinds(zvTransitionParams* p) { return PlayBlinds(p, true, p->effect - ZV_FX_VBLINDS8); }
