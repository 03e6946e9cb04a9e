// The two line walks of the plotter. Both walk only the steps whose pixels
// can land inside the destination and the clip rectangle, starting the walk
// at the first such step with the state it would have had there, so a line
// far outside the picture costs nothing and draws the same pixels.
#include <cmath>
#include <cstdlib>

#include "gfx/plot_pixel.h"
#include "gfx/plotter.h"

namespace {

// Inclusive box of pixels that can be written; false when empty.
bool VisibleBox(const zvPlotState* s, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) {
  *x0 = 0;
  *y0 = 0;
  *x1 = (int64_t)s->limitWidth - 1;
  *y1 = (int64_t)s->limitHeight - 1;
  if (s->clipOn) {
    if (s->clipX > *x0) *x0 = s->clipX;
    if (s->clipY > *y0) *y0 = s->clipY;
    if ((int64_t)s->clipX + s->clipWidth - 1 < *x1) *x1 = (int64_t)s->clipX + s->clipWidth - 1;
    if ((int64_t)s->clipY + s->clipHeight - 1 < *y1) *y1 = (int64_t)s->clipY + s->clipHeight - 1;
  }
  return *x0 <= *x1 && *y0 <= *y1;
}

inline void PlotAt(zvPlotState* s, bool steep, int64_t major, int64_t minor) {
  int64_t x = steep ? minor : major, y = steep ? major : minor;
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
  if (PlotVisible(s, (int32_t)x, (int32_t)y)) PlotVisiblePixel(s, (int32_t)x, (int32_t)y);
}

// The Bresenham walk's minor offset after k steps: floor((2Bk + A) / 2A).
inline int64_t MinorOffset(int64_t k, int64_t a, int64_t b) {
  return (int64_t)(((__int128)2 * b * k + a) / ((__int128)2 * a));
}

}  // namespace

void DrawThickLine(zvPlotState* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t bx0, by0, bx1, by1;
  if (!VisibleBox(s, &bx0, &by0, &bx1, &by1)) return;
  int64_t dx = std::llabs((int64_t)x2 - x1), dy = std::llabs((int64_t)y2 - y1);
  bool steep = dy > dx;
  int64_t a = steep ? dy : dx, b = steep ? dx : dy;
  int64_t n = 1;
  if (a != 0 || b != 0) {
    double theta = std::atan2((double)dy, (double)dx);
    double across = steep ? std::sin(theta) : std::cos(theta);
    double run = std::trunc((double)s->thickness / across);
    n = run >= 1 && run < 1e9 ? (int64_t)run : 1;
  }
  int64_t h = n / 2;
  // Walk from the end with the smaller major coordinate.
  int64_t ma1 = steep ? y1 : x1, ma2 = steep ? y2 : x2;
  int64_t mi1 = steep ? x1 : y1, mi2 = steep ? x2 : y2;
  if (ma2 < ma1) {
    std::swap(ma1, ma2);
    std::swap(mi1, mi2);
  }
  int64_t dir = mi2 >= mi1 ? 1 : -1;
  int64_t majLo = steep ? by0 : bx0, majHi = steep ? by1 : bx1;
  int64_t minLo = steep ? bx0 : by0, minHi = steep ? bx1 : by1;
  int64_t kFirst = majLo - ma1 > 0 ? majLo - ma1 : 0;
  int64_t kLast = majHi - ma1 < a ? majHi - ma1 : a;
  if (kFirst > kLast) return;
  if (a == 0) {
    for (int64_t r = 0; r < n; r++) PlotAt(s, steep, ma1, mi1 - h + r);
    return;
  }
  // The run covers minor - h .. minor - h + n - 1; it touches the box when
  // minor lies in [minLo + h - n + 1, minHi + h]. The minor coordinate is
  // monotonic in k, so the steps that touch it form one range.
  int64_t want0 = minLo + h - n + 1, want1 = minHi + h;
  auto minorAt = [&](int64_t k) { return mi1 + dir * MinorOffset(k, a, b); };
  auto before = [&](int64_t k) { return dir > 0 ? minorAt(k) < want0 : minorAt(k) > want1; };
  auto after = [&](int64_t k) { return dir > 0 ? minorAt(k) > want1 : minorAt(k) < want0; };
  int64_t lo = kFirst, hi = kLast + 1;
  while (lo < hi) {  // first k that is not before the box
    int64_t mid = lo + (hi - lo) / 2;
    if (before(mid)) lo = mid + 1; else hi = mid;
  }
  kFirst = lo;
  lo = kFirst;
  hi = kLast + 1;
  while (lo < hi) {  // first k after the box
    int64_t mid = lo + (hi - lo) / 2;
    if (after(mid)) hi = mid; else lo = mid + 1;
  }
  kLast = lo - 1;
  if (kFirst > kLast) return;
  int64_t m = MinorOffset(kFirst, a, b);
  int64_t e = (int64_t)((__int128)2 * b * (kFirst + 1) - a - (__int128)2 * a * m);
  for (int64_t k = kFirst;; k++) {
    int64_t minor = mi1 + dir * m;
    for (int64_t r = 0; r < n; r++) PlotAt(s, steep, ma1 + k, minor - h + r);
    if (k == kLast) break;
    if (e < 0) {
      e += 2 * b;
    } else {
      m++;
      e += 2 * (b - a);
    }
  }
}

void DrawWuLine(zvPlotState* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t ax = (int16_t)x1, ay = (int16_t)y1, bx = (int16_t)x2, by = (int16_t)y2;
  int32_t saved = s->weight;
  if (ax == bx && ay == by) {
    s->weight = s->opacity;
    PlotAt(s, false, ax, ay);
    s->weight = saved;
    return;
  }
  int64_t bx0, by0, bx1, by1;
  if (!VisibleBox(s, &bx0, &by0, &bx1, &by1)) return;
  bool steep = std::llabs(bx - ax) <= std::llabs(by - ay);
  int64_t ma1 = steep ? ay : ax, ma2 = steep ? by : bx;
  int64_t mi1 = steep ? ax : ay, mi2 = steep ? bx : by;
  if (ma2 < ma1) {
    std::swap(ma1, ma2);
    std::swap(mi1, mi2);
  }
  int64_t step = ((mi2 - mi1) * 65536) / (ma2 - ma1);
  int64_t majLo = steep ? by0 : bx0, majHi = steep ? by1 : bx1;
  int64_t first = ma1 > majLo ? ma1 : majLo, last = ma2 < majHi ? ma2 : majHi;
  for (int64_t major = first; major <= last; major++) {
    int64_t m = mi1 * 65536 + (major - ma1) * step;
    int32_t f = (int32_t)(m >> 8 & 0xFF);
    int32_t w1 = 255 - f, w2 = f;
    if (s->opacity != 255) {
      w1 = w1 * s->opacity / 255;
      w2 = w2 * s->opacity / 255;
    }
    s->weight = w1;
    PlotAt(s, steep, major, m >> 16);
    s->weight = w2;
    PlotAt(s, steep, major, (m >> 16) + 1);
  }
  s->weight = saved;
}
