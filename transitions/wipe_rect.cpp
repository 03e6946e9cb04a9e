// Growing and shrinking rectangles (ids 38..46 and 88..96). The rectangle
// keeps the picture's proportions: the longer side moves by s per frame and
// the other follows it. Each frame draws only the strips between the
// previous rectangle and the current one.
#include <algorithm>
#include <cmath>

#include "transitions/wipe.h"

namespace {

// A rectangle inside the picture: [x0, x1) x [y0, y1).
struct Box {
  int64_t x0, y0, x1, y1;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Where the rectangle sits along one axis.
enum Anchor { kStart, kMiddle, kEnd };

struct Placement {
  Anchor h, v;
};

// Growing rectangles, by id 38..46: the side, corner or centre they grow from.
const Placement kGrowFrom[9] = {
    {kMiddle, kMiddle},  // 38 RECTCENTER
    {kMiddle, kStart},   // 39 RECTNORTH
    {kEnd, kStart},      // 40 RECTNORTHEAST
    {kEnd, kMiddle},     // 41 RECTEAST
    {kEnd, kEnd},        // 42 RECTSOUTHEAST
    {kMiddle, kEnd},     // 43 RECTSOUTH
    {kStart, kEnd},      // 44 RECTSOUTHWEST
    {kStart, kMiddle},   // 45 RECTWEST
    {kStart, kStart},    // 46 RECTNORTHWEST
};

// Shrinking rectangles, by id 88..96, name a direction in the order of
// the growing ones: the old display stays on the opposite side, from which
// the new picture comes in.
Anchor Opposite(Anchor a) { return a == kStart ? kEnd : a == kEnd ? kStart : kMiddle; }
Placement ShrinkTowards(Placement from) { return {Opposite(from.h), Opposite(from.v)}; }

// The start and length of a side of the given length on an axis of extent.
// A centred side with an odd free space grows by one pixel when evenMargins
// is set, so that both margins are equal.
void PlaceSide(Anchor anchor, int64_t extent, int64_t length, bool evenMargins, int64_t* start, int64_t* end) {
  length = std::clamp<int64_t>(length, 0, extent);
  int64_t free = extent - length;
  switch (anchor) {
    case kStart: *start = 0; break;
    case kMiddle:
      *start = free / 2;
      if (evenMargins && free % 2 != 0) length += 1;
      break;
    case kEnd: *start = free; break;
  }
  *end = *start + length;
}

// The proportional other side: trunc(other / longer * side + 1.0), at least 1.
int64_t FollowingSide(int64_t other, int64_t longer, int64_t side) {
  double v = (double)other / (double)longer * (double)side + 1.0;
  return std::max<int64_t>((int64_t)std::trunc(v), 1);
}

// The rectangle whose moving side (the height when the picture is taller
// than wide, else the width) is `side`.
Box RectOfSide(const zvTransitionParams* p, Placement at, int64_t side, bool evenMargins) {
  const int64_t w = p->width, h = p->height;
  int64_t rw, rh;
  if (w < h) {
    rh = side;
    rw = FollowingSide(w, h, side);
  } else {
    rw = side;
    rh = FollowingSide(h, w, side);
  }
  Box b;
  PlaceSide(at.h, w, rw, evenMargins, &b.x0, &b.x1);
  PlaceSide(at.v, h, rh, evenMargins, &b.y0, &b.y1);
  return b;
}

// Draws outer minus inner: up to four strips (above, below, left, right of
// the part of inner that lies in outer).
void DrawBetween(const zvTransitionParams* p, const Box& outer, const Box& inner) {
  if (outer.Empty()) return;
  Box in = {std::max(outer.x0, inner.x0), std::max(outer.y0, inner.y0), std::min(outer.x1, inner.x1),
            std::min(outer.y1, inner.y1)};
  if (in.Empty()) {
    DrawWipeRect(p, false, outer.x0, outer.y0, outer.x1 - outer.x0, outer.y1 - outer.y0);
    return;
  }
  const int64_t width = outer.x1 - outer.x0, middle = in.y1 - in.y0;
  DrawWipeRect(p, false, outer.x0, outer.y0, width, in.y0 - outer.y0);
  DrawWipeRect(p, false, outer.x0, in.y1, width, outer.y1 - in.y1);
  DrawWipeRect(p, false, outer.x0, in.y0, in.x0 - outer.x0, middle);
  DrawWipeRect(p, false, in.x1, in.y0, outer.x1 - in.x1, middle);
}

// The step and the extent of the moving side.
void MovingSide(const zvTransitionParams* p, int64_t* extent, int64_t* step) {
  *extent = p->width < p->height ? p->height : p->width;
  *step = SpeedToStep(p->speed, (int32_t)*extent, 70, 30, 200);
}

Placement PlacementOf(const Placement* table, int32_t first, int32_t effect) {
  return table[std::clamp(effect - first, 0, 8)];
}

}  // namespace

int32_t PlayRect(zvTransitionParams* p) {
  if (!WipeHasPicture(p)) return 0;
  const Placement at = PlacementOf(kGrowFrom, ZV_FX_RECTCENTER, p->effect);
  int64_t extent, s;
  MovingSide(p, &extent, &s);
  const Box whole = {0, 0, p->width, p->height};
  Box shown = {0, 0, 0, 0};
  for (int64_t side = s;; side += s) {
    if (BeginEffectFrame(p)) return 0;
    // After the last step that fits, one frame shows the whole picture.
    const bool last = side > extent;
    const Box next = last ? whole : RectOfSide(p, at, side, true);
    DrawBetween(p, next, shown);
    shown = next;
    EndEffectFrame();
    if (last) return 0;
  }
}

int32_t PlayRectBack(zvTransitionParams* p) {
  if (!WipeHasPicture(p)) return 0;
  const Placement at = ShrinkTowards(PlacementOf(kGrowFrom, ZV_FX_RECTBACKCENTER, p->effect));
  int64_t extent, s;
  MovingSide(p, &extent, &s);
  const Box none = {0, 0, 0, 0};
  Box remaining = {0, 0, p->width, p->height};
  for (int64_t side = extent - s;; side -= s) {
    if (BeginEffectFrame(p)) return 0;
    // After the last step that is not negative, one frame leaves nothing.
    const bool last = side < 0;
    const Box next = last ? none : RectOfSide(p, at, side, false);
    DrawBetween(p, remaining, next);
    remaining = next;
    EndEffectFrame();
    if (last) return 0;
  }
}
