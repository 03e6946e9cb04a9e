// Where a moving object is at each frame. Straight moves step each axis
// toward its end; the swings (BOUNCE, DAMPED) then pass the end and come back
// in phases; the waves (SINE, BIGSINE) and curves (LOWERCURVE, UPPERCURVE)
// bend a horizontal move.
#include "libs/moveobject/move_path.h"

#include <algorithm>
#include <cmath>

static int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

static int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

static void InitAxis(zvMoveAxis* a, int32_t from, int32_t to, int64_t step, int64_t extra) {
  a->pos = from;
  a->end = to;
  a->dir = to > from ? 1 : to < from ? -1 : 0;
  a->step = step;
  a->initialStep = step;
  a->extra = extra;
}

static bool IsWave(int32_t path) { return path == ZV_PATH_SINE || path == ZV_PATH_BIGSINE; }

static bool IsCurve(int32_t path) { return path == ZV_PATH_LOWERCURVE || path == ZV_PATH_UPPERCURVE; }

void StartMovePath(zvMovePath* p, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd, int32_t width,
                   int32_t height, int64_t speed, int32_t path, int32_t targetHeight) {
  *p = zvMovePath{};
  int64_t dx = (int64_t)xEnd - xStart, dy = (int64_t)yEnd - yStart;
  int64_t ax = Abs64(dx), ay = Abs64(dy);
  int64_t stepX = speed, stepY = speed, extraX = 0, extraY = 0;
  if (dx != 0 && dy != 0) {
    // The longer side of the object sets the number of frames; the other
    // axis divides its distance over them.
    if (width > height) {
      int64_t n = CeilDiv(ax, speed);
      stepY = ay / n;
      extraY = ay % n;
    } else {
      int64_t n = CeilDiv(ay, speed);
      stepX = ax / n;
      if (height > width) extraX = ax % n;
    }
  }
  InitAxis(&p->x, xStart, xEnd, stepX, extraX);
  InitAxis(&p->y, yStart, yEnd, stepY, extraY);
  p->speed = speed;
  p->phase = -1;
  // Waves and curves bend horizontal moves only; other moves go straight,
  // and so does a path number the engine does not know.
  if (path < 0 || path > ZV_PATH_UPPERCURVE || ((IsWave(path) || IsCurve(path)) && (dy != 0 || dx == 0))) path = 0;
  p->path = path;
  if (IsWave(path)) {
    int32_t amplitude = path == ZV_PATH_SINE ? 50 : targetHeight / 2;
    for (int32_t k = 0; k < MOVE_SINE_STEPS; k++)
      p->sineTable[k] = yStart + (int32_t)(amplitude * std::sin(0.08 * (k + 1)));
    // Start so that the index is back at 0 when x arrives.
    int64_t n = CeilDiv(ax, speed);
    p->sineAdvance = std::max<int64_t>(1, speed / 4);
    p->sineIndex = (MOVE_SINE_STEPS - (n * p->sineAdvance) % MOVE_SINE_STEPS) % MOVE_SINE_STEPS;
  }
  if (IsCurve(path)) p->distance = ax;
}

static void MoveToward(zvMoveAxis* a, int64_t target, int64_t step) {
  if (a->pos < target) {
    a->pos = std::min(a->pos + step, target);
  } else if (a->pos > target) {
    a->pos = std::max(a->pos - step, target);
  }
}

// One frame of a straight axis: its step (shrinking near the end for
// SMOOTHOUT), plus one pixel while the spread remainder lasts.
static void StepStraightAxis(zvMoveAxis* a, int32_t path) {
  int64_t extra = a->extra > 0 ? 1 : 0;
  if (a->extra > 0) a->extra--;
  if (a->pos == a->end) return;
  if (path == ZV_PATH_SMOOTHOUT && Abs64(a->end - a->pos) <= 6 * a->initialStep) {
    int64_t shrink = std::max<int64_t>(1, (a->initialStep + 5) / 10);
    a->step = std::max<int64_t>(1, a->step - shrink);
  }
  MoveToward(a, a->end, a->step + extra);
}

static bool Arrived(const zvMovePath* p) { return p->x.pos == p->x.end && p->y.pos == p->y.end; }

static void StepStraight(zvMovePath* p) {
  StepStraightAxis(&p->x, p->path);
  StepStraightAxis(&p->y, p->path);
  // A diagonal whose x share rounds to 0 still gets there.
  if (p->frames == 1 && p->x.step == 0) p->x.step = 1;
}

// The swing offsets past the end, in units of the move's x step, in the
// direction of travel.
static const int32_t kBounceOffsets[] = {16, -8, 4, -2, 1, 0};
static const int32_t kDampedOffsets[] = {8, 0};

static int32_t SwingPhaseCount(const zvMovePath* p) { return p->path == ZV_PATH_BOUNCE ? 6 : 2; }

static int64_t SwingTarget(const zvMovePath* p, const zvMoveAxis* a) {
  const int32_t* offsets = p->path == ZV_PATH_BOUNCE ? kBounceOffsets : kDampedOffsets;
  return a->end + a->dir * offsets[p->phase] * p->swingUnit;
}

static bool SwingPhaseReached(const zvMovePath* p) {
  for (const zvMoveAxis* a : {&p->x, &p->y})
    if (a->dir != 0 && a->pos != SwingTarget(p, a)) return false;
  return true;
}

static void StepSwing(zvMovePath* p) {
  if (p->phase < 0) {
    StepStraight(p);
    if (!Arrived(p)) return;
    p->swingUnit = std::max<int64_t>(1, p->x.step);
    p->swingStep = p->path == ZV_PATH_BOUNCE ? p->swingUnit : p->swingUnit - p->swingUnit / 4;
    p->phase = 0;
  } else {
    for (zvMoveAxis* a : {&p->x, &p->y})
      if (a->dir != 0) MoveToward(a, SwingTarget(p, a), p->swingStep);
  }
  while (SwingPhaseReached(p)) {
    if (p->phase == SwingPhaseCount(p) - 1) {
      p->ended = 1;
      return;
    }
    // BOUNCE halves its step after each of the first four phases and slows
    // to 1 after the fifth; DAMPED halves it once.
    p->swingStep = p->path == ZV_PATH_BOUNCE && p->phase == 4 ? 1 : (p->swingStep + 1) / 2;
    p->phase++;
  }
}

static void StepWave(zvMovePath* p) {
  if (p->arrived) {
    p->y.pos = p->y.end;
    p->ended = 1;
    return;
  }
  MoveToward(&p->x, p->x.end, p->speed);
  p->y.pos = p->sineTable[p->sineIndex];
  p->sineIndex = (p->sineIndex + p->sineAdvance) % MOVE_SINE_STEPS;
  if (p->x.pos == p->x.end) p->arrived = 1;
}

static void StepCurve(zvMovePath* p) {
  const double pi = 3.14159265358979323846;
  int32_t offset = (int32_t)(150 * std::sin(pi / (double)p->distance * (double)(p->travelled + 1)));
  p->y.pos = p->y.end + (p->path == ZV_PATH_LOWERCURVE ? offset : -offset);
  p->travelled += p->speed;
  MoveToward(&p->x, p->x.end, p->speed);
  if (p->x.pos == p->x.end) {
    p->y.pos = p->y.end;
    p->ended = 1;
  }
}

void StepMovePath(zvMovePath* p) {
  p->frames++;
  switch (p->path) {
    case ZV_PATH_BOUNCE:
    case ZV_PATH_DAMPED: StepSwing(p); break;
    case ZV_PATH_SINE:
    case ZV_PATH_BIGSINE: StepWave(p); break;
    case ZV_PATH_LOWERCURVE:
    case ZV_PATH_UPPERCURVE: StepCurve(p); break;
    default:
      StepStraight(p);
      if (Arrived(p)) p->ended = 1;
      break;
  }
}
