// CLOCKWIPE: a hand from the centre sweeps clockwise along the picture's
// border; the wedge it passes each frame shows the new picture.
#include <algorithm>

#include "base/error_codes.h"
#include "transitions/shape_mask.h"

namespace {

enum { TOP_EDGE, RIGHT_EDGE, BOTTOM_EDGE, LEFT_EDGE };

struct Hand {
  int32_t x, y;
  int32_t edge;  // the edge it moves along: top to the right, right down, bottom to the left, left up
  int32_t lap;   // 1 once it has come round to the top edge again
};

// Pixels per frame along the border.
int32_t ClockStep(int32_t speed) {
  switch (speed) {
    case ZV_FX_FASTSPEED: return 15;
    case ZV_FX_NORMALSPEED: return 10;
    case ZV_FX_SLOWSPEED: return 5;
    default: return speed > 0 ? std::min(speed, 30) : 1;
  }
}

// Moves the hand d pixels on, turning corners with the overshoot (each corner
// turned is recorded). Returns 1 when it has come round to just past the top
// centre, where it stops.
int32_t AdvanceHand(Hand* h, int32_t d, int32_t W, int32_t H, zvPoint* corners, int32_t* cornerCount) {
  switch (h->edge) {
    case TOP_EDGE: h->x += d; break;
    case RIGHT_EDGE: h->y += d; break;
    case BOTTOM_EDGE: h->x -= d; break;
    default: h->y -= d; break;
  }
  *cornerCount = 0;
  // One lap at most per step: once round, the stop comes before the next corner.
  for (;;) {
    if (h->edge == TOP_EDGE && h->lap && h->x >= W / 2 + 1) {
      h->x = W / 2 + 1;
      return 1;
    }
    if (h->edge == TOP_EDGE && h->x > W - 1) {
      corners[(*cornerCount)++] = {W - 1, 0};
      h->y = h->x - (W - 1);
      h->x = W - 1;
      h->edge = RIGHT_EDGE;
    } else if (h->edge == RIGHT_EDGE && h->y > H - 1) {
      corners[(*cornerCount)++] = {W - 1, H - 1};
      h->x = W + H - h->y - 2;
      h->y = H - 1;
      h->edge = BOTTOM_EDGE;
    } else if (h->edge == BOTTOM_EDGE && h->x < 0) {
      corners[(*cornerCount)++] = {0, H - 1};
      h->y = H - 1 + h->x;
      h->x = 0;
      h->edge = LEFT_EDGE;
    } else if (h->edge == LEFT_EDGE && h->y < 0) {
      corners[(*cornerCount)++] = {0, 0};
      h->x = -h->y;
      h->y = 0;
      h->edge = TOP_EDGE;
      h->lap = 1;
    } else {
      return 0;
    }
  }
}

}  // namespace

int32_t PlayClockWipe(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const int32_t d = ClockStep(p->speed);
  zvShapeWork work;
  if (OpenShapeWork(p, 8, &work) != 0) return ZV_ERR_OUT_OF_MEMORY;
  // The hand starts off the top centre by the speed value itself (-1, -2, -3
  // for the speed constants); a value beyond the step's range starts it one
  // step on instead, so that the first wedge is no wider than the others.
  const int32_t offset = p->speed >= -3 && p->speed <= 30 ? p->speed : d;
  Hand hand = {W / 2 + offset, 0, TOP_EDGE, 0};
  zvPoint previous = {W / 2, 0};
  const zvPoint centre = {W / 2, H / 2};
  for (int32_t last = 0; !last;) {
    if (BeginEffectFrame(p)) break;
    zvPoint corners[4];
    int32_t cornerCount;
    last = AdvanceHand(&hand, d, W, H, corners, &cornerCount);
    zvPoint wedge[7];
    int32_t count = 0;
    wedge[count++] = centre;
    wedge[count++] = previous;
    for (int32_t i = 0; i < cornerCount; i++) wedge[count++] = corners[i];
    wedge[count++] = {hand.x, hand.y};
    FillShape(&work, p, wedge, count);
    // The wedge's top-left bound; the rectangle from there to the picture's
    // bottom-right corner holds it.
    int32_t t = std::min({previous.x, W / 2, hand.x}), a = std::min({H / 2, previous.y, hand.y});
    for (int32_t i = 0; i < cornerCount; i++) {
      t = std::min(t, corners[i].x);
      a = std::min(a, corners[i].y);
    }
    t = std::clamp(t, 0, W - 1);
    a = std::clamp(a, 0, H - 1);
    ShowThroughMask(p, &work, t, a, W - t, H - a);
    previous = {hand.x, hand.y};
    EndEffectFrame();
  }
  CloseShapeWork(&work);
  return 0;
}
