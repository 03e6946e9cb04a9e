// Lines (ids 34..37): single lines of one pixel across the whole picture,
// the even ones from the near edge and the odd ones from the far edge.
// Speed 10000 skips the effect; any other speed is ignored.
#include <algorithm>

#include "transitions/wipe.h"

static const int32_t kSkipSpeed = 10000;

static void DrawLine(const zvTransitionParams* p, bool swapAxes, int64_t at) {
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  DrawWipeRect(p, swapAxes, at, 0, 1, extentB);
}

// The first odd line from the far edge.
static int64_t LastOddLine(int64_t extent) { return extent % 2 == 0 ? extent - 1 : extent - 2; }

// Told for VLINES: the even columns left to right, then the odd ones right to
// left, one per frame, then one frame without drawing. With the axes swapped,
// HLINES on rows.
static int32_t PlayLinesOneByOne(zvTransitionParams* p, bool swapAxes) {
  if (!WipeHasPicture(p) || p->speed == kSkipSpeed) return 0;
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  int64_t line = 0;
  bool odd = false;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    bool done = odd && line <= 0;
    if (!done) DrawLine(p, swapAxes, line);
    EndEffectFrame();
    if (done) return 0;
    if (!odd) {
      line += 2;
      if (line >= extentA) {
        odd = true;
        line = LastOddLine(extentA);
      }
    } else {
      line -= 2;
    }
  }
}

// Told for VLINES2: an even column from the left and an odd one from the
// right in every frame, until they reach the far edges. With the axes
// swapped, HLINES2 on rows.
static int32_t PlayLinesInPairs(zvTransitionParams* p, bool swapAxes) {
  if (!WipeHasPicture(p) || p->speed == kSkipSpeed) return 0;
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  int64_t l = 0, r = LastOddLine(extentA);
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    if (l < extentA) DrawLine(p, swapAxes, l);
    if (r >= 0) DrawLine(p, swapAxes, r);
    EndEffectFrame();
    if (r == 0 && l == extentA - 1) return 0;
    l = std::min(l + 2, extentA - 1);
    r = r > 1 ? r - 2 : 0;
  }
}

int32_t PlayVLines(zvTransitionParams* p) { return PlayLinesOneByOne(p, false); }
int32_t PlayHLines(zvTransitionParams* p) { return PlayLinesOneByOne(p, true); }
int32_t PlayVLines2(zvTransitionParams* p) { return PlayLinesInPairs(p, false); }
int32_t PlayHLines2(zvTransitionParams* p) { return PlayLinesInPairs(p, true); }
