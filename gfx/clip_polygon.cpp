// One Sutherland-Hodgman pass of a polygon against one edge of a rectangle.
#include <cmath>

#include "gfx/polygon.h"
#include "gfx/position.h"

static bool Inside(const zvPoint& p, int32_t bound, int32_t edge) {
  switch (edge) {
    case 0: return p.x >= bound;
    case 1: return p.y >= bound;
    case 2: return p.x <= bound;
    default: return p.y <= bound;
  }
}

static int32_t Offset(int32_t base, double delta) {
  return SaturateToInt32((double)base + std::trunc(delta));
}

// Where the segment p-q crosses the edge.
static zvPoint Crossing(const zvPoint& p, const zvPoint& q, int32_t bound, int32_t edge) {
  double slope = ((double)q.y - p.y) / ((double)q.x - p.x);
  if (edge == 0 || edge == 2) return {bound, Offset(p.y, slope * ((double)bound - p.x))};
  // A vertical segment has an infinite slope and keeps its x.
  return {Offset(p.x, ((double)bound - p.y) / slope), bound};
}

int32_t ClipPolygonEdge(int32_t count, zvPoint* in, zvPoint* out, int32_t bound, int32_t edge) {
  if (count <= 0) return 0;
  in[count] = in[0];
  int32_t n = 0;
  for (int32_t k = 0; k < count; k++) {
    const zvPoint& p = in[k];
    const zvPoint& q = in[k + 1];
    bool pin = Inside(p, bound, edge), qin = Inside(q, bound, edge);
    if (pin) out[n++] = p;
    if (pin != qin) out[n++] = Crossing(p, q, bound, edge);
  }
  return n;
}
