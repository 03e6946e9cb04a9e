// Quarters (id 29): the left half fills downwards from the top and from the
// middle, the right half upwards from the middle and from the bottom.
#include <algorithm>

#include "transitions/wipe.h"

int32_t PlayQuarters(zvTransitionParams* p) {
  if (!WipeHasPicture(p)) return 0;
  const int64_t w = p->width, h = p->height;
  const int64_t h2 = h / 2, w2 = w / 2, oddColumn = w - 2 * w2;
  // The step is taken from the width but applied to rows.
  const int64_t s = WipeStep(p->speed, w, 70, 30, 200, h - h2 - 1);
  int64_t o = 0;
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    int64_t bottom = h - o - s - 1;
    DrawWipeRect(p, false, 0, o, w2, s + 1);
    DrawWipeRect(p, false, 0, h2 + o, w2, s + 1);
    DrawWipeRect(p, false, w2, h - o - h2 - s - 1, w2, s + 1);
    DrawWipeRect(p, false, w2, bottom, w2, s + 1);
    if (oddColumn > 0) {
      DrawWipeRect(p, false, 2 * w2, o, oddColumn, s + 1);
      DrawWipeRect(p, false, 2 * w2, bottom, oddColumn, s + 1);
    }
    EndEffectFrame();
    if (h2 + s + o + 1 == h) return 0;
    o = h2 + o + 2 * s + 1 > h - 1 ? h - h2 - s - 1 : o + s + 1;
  }
}
