// Stripes (ids 0..13): the picture is cut into stripes of m rows (HSTRIPES)
// or m columns (VSTRIPES); even stripes fill from one edge and odd stripes
// from the other, s lines per frame.
#include <algorithm>
#include <cstdlib>

#include "transitions/wipe.h"

// The stripe size: ids 1..6 (and 8..13) give 2..64; the first id of each
// form takes it from the parameter, -1 asking rand() for one that depends on
// the extent the stripes are filled along.
static int64_t StripeSize(int32_t order, int32_t param, int64_t alongA) {
  if (order > 0) return (int64_t)1 << std::min(order, 6);
  int64_t m = param;
  if (param == ZV_FX_RANDOMPARAMETER) {
    int64_t r1 = std::rand();
    int64_t r2 = std::rand();
    // A picture narrower than the divisor has no room for a random size:
    // take stripes of one line.
    int64_t modulus = alongA / (r2 % 8 + 2);
    m = modulus > 0 ? r1 % modulus : 0;
  }
  return m > 0 ? m : 1;
}

// Told for HSTRIPES: the position q runs along the width, the stripes lie
// along the height. With the axes swapped: VSTRIPES.
static int32_t PlayStripes(zvTransitionParams* p, bool swapAxes, int32_t order) {
  if (!WipeHasPicture(p)) return 0;
  int64_t extentA, extentB;
  WipeExtents(p, swapAxes, &extentA, &extentB);
  int64_t m = std::min(StripeSize(order, p->param, extentA), extentB);
  // At most extent - 1, but never 0: a one-line picture still ends.
  int64_t s = std::max<int64_t>(WipeStep(p->speed, extentA, 70, 30, 200, extentA - 1), 1);
  int64_t pos = 0;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    int64_t q = std::min(pos, extentA - s);
    for (int64_t k = 0; k < extentB; k += 2 * m) {
      DrawWipeRect(p, swapAxes, q, k, s, m);
      DrawWipeRect(p, swapAxes, extentA - q - s, k + m, s, m);
    }
    EndEffectFrame();
    if (pos > extentA - s) return 0;
    pos = q + s;
  }
}

int32_t PlayHStripes(zvTransitionParams* p) { return PlayStripes(p, false, p->effect); }
int32_t PlayVStripes(zvTransitionParams* p) { return PlayStripes(p, true, p->effect - ZV_FX_VSTRIPES); }
