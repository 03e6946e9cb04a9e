// The drawing and step helpers of the band and block wipes.
#include <algorithm>

#include "transitions/wipe.h"

bool WipeHasPicture(const zvTransitionParams* p) {
  // A null picture, or a width or height of 0 or less, counts as none.
  return p->newPicture != nullptr && p->width > 0 && p->height > 0;
}

void WipeExtents(const zvTransitionParams* p, bool swapAxes, int64_t* alongA, int64_t* alongB) {
  *alongA = swapAxes ? p->height : p->width;
  *alongB = swapAxes ? p->width : p->height;
}

void DrawWipeRect(const zvTransitionParams* p, bool swapAxes, int64_t a, int64_t b, int64_t lengthA,
                  int64_t lengthB) {
  // With the axes swapped, a becomes y and lengthA the height: (a 3, b 5, lengths 2 and 4) draws x
  // 5, y 3, width 4, height 2.
  int64_t x = swapAxes ? b : a, y = swapAxes ? a : b;
  int64_t w = swapAxes ? lengthB : lengthA, h = swapAxes ? lengthA : lengthB;
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  // Width 100, x -10, w 30 gives x0 0 and x1 20. Any rectangle wholly outside the picture returns
  // below without drawing.
  int64_t x1 = std::min<int64_t>(x + w, p->width), y1 = std::min<int64_t>(y + h, p->height);
  if (x1 <= x0 || y1 <= y0) return;
  DrawNewRect(p, (int32_t)x0, (int32_t)y0, (int32_t)(x1 - x0), (int32_t)(y1 - y0));
}

int64_t WipeStep(int32_t speed, int64_t extent, int32_t normalDivisor, int32_t fastDivisor, int32_t slowDivisor,
                 int64_t limit) {
  // The extent is capped at INT32_MAX before the cast so it cannot wrap.
  int64_t s = SpeedToStep(speed, (int32_t)std::min<int64_t>(extent, INT32_MAX), normalDivisor, fastDivisor,
                          slowDivisor);
  return std::min(s, limit);
}
