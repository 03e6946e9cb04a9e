// Scanline fill of a polygon into a 1-bit plane.
#include <algorithm>
#include <cmath>

#include "gfx/mask_range.h"
#include "gfx/polygon.h"
#include "gfx/position.h"

// Where the edge from (xt, top) to (xb, bottom) crosses row y, rounded half
// up: the quotient in single precision, the sums in double.
static int32_t CrossingX(int64_t y, int64_t top, int64_t xt, int64_t bottom, int64_t xb) {
  float q = (float)((y - top) * (xb - xt)) / (float)(bottom - top);
  return SaturateToInt32(std::trunc((double)q + 0.5 + (double)xt));
}

void ScanFillPolygon(uint8_t* plane, int32_t bytesPerRow, int32_t* crossings, const zvPoint* points, int32_t count) {
  if (count <= 0 || !plane || bytesPerRow <= 0) return;
  int32_t ymin = points[0].y, ymax = points[0].y;
  for (int32_t k = 1; k < count; k++) {
    ymin = std::min(ymin, points[k].y);
    ymax = std::max(ymax, points[k].y);
  }
  const int64_t lastBit = (int64_t)bytesPerRow * 8 - 1;
  for (int64_t y = ymin < 0 ? 0 : ymin; y <= ymax; y++) {
    int32_t n = 0;
    for (int32_t k = 0; k < count; k++) {
      const zvPoint& a = points[k];
      const zvPoint& b = points[k + 1 < count ? k + 1 : 0];
      if (a.y == b.y) continue;
      const zvPoint& t = a.y < b.y ? a : b;
      const zvPoint& u = a.y < b.y ? b : a;
      // Rows from the top up to the bottom exclusive; on the last row the
      // edges that end there count too.
      if ((y >= t.y && y < u.y) || (y == ymax && y > t.y && y <= u.y))
        crossings[n++] = CrossingX(y, t.y, t.x, u.y, u.x);
    }
    std::sort(crossings, crossings + n);
    uint8_t* row = plane + (size_t)y * (size_t)bytesPerRow;
    for (int32_t k = 0; k + 1 < n; k += 2) {
      int64_t x0 = std::max<int64_t>(crossings[k], 0), x1 = std::min<int64_t>(crossings[k + 1], lastBit);
      if (x0 <= x1) SetMaskRange(row, (int32_t)x0, (int32_t)(x1 - x0 + 1), true);
    }
  }
}
