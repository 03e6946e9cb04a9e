// Outlines of the shape kinds from arcs of a sine table, and the rotation of
// point lists.
#include <algorithm>
#include <cmath>

#include "gfx/shape.h"

namespace {

// sin(i degrees) for i = 0..450 as 32-bit floats of seven decimals; the
// cosine of i is the sine of 450 - i.
struct ArcSineTable {
  float v[451];
  ArcSineTable() {
    for (int i = 0; i <= 450; i++) v[i] = (float)(std::round(std::sin(i * M_PI / 180.0) * 1e7) / 1e7);
  }
};
const ArcSineTable kArcSine;

inline double ArcSin(int64_t a) { return kArcSine.v[a]; }
inline double ArcCos(int64_t a) { return kArcSine.v[450 - a]; }

// Angle in 0..359, whatever its size.
inline int64_t Degrees(int64_t a) { return ((a % 360) + 360) % 360; }

// Truncation toward zero of a product that may be a whole number in exact
// arithmetic but a hair below it in floating point (cos 90 degrees, 0.5 * 10).
double Truncate(double v) {
  double r = std::round(v);
  return std::fabs(v - r) < 1e-9 ? r : std::trunc(v);
}

int32_t ArcStep(int32_t half, int32_t first) {
  if (half < first) return 90;
  if (half < 10) return 30;
  if (half < 15) return 18;
  return 5;
}

int32_t Close(zvPointD* points, int32_t count) {
  if (count > 0 && (points[count - 1].x != points[0].x || points[count - 1].y != points[0].y)) {
    points[count] = points[0];
    count++;
  }
  return count;
}

int32_t AppendArc(zvPointD* points, int32_t count, int32_t capacity, const zvArc& arc) {
  zvPoint made[SHAPE_MAX_POINTS];
  int32_t n = ArcPoints(arc, made, std::min(capacity - count, (int32_t)SHAPE_MAX_POINTS));
  for (int32_t i = 0; i < n; i++) points[count + i] = zvPointD{(double)made[i].x, (double)made[i].y};
  return count + n;
}

}  // namespace

// Centre and radii are fixed point with 16 fraction bits (callers multiply by 65536), and each
// point is shifted right by 16 back to whole pixels. Capacity must be at least 3 because one slot
// stays free for the centre point.
int32_t ArcPoints(const zvArc& arc, zvPoint* points, int32_t capacity) {
  const int32_t step = arc.step;
  const double cx = arc.cx, cy = arc.cy, rx = arc.rx, ry = arc.ry;
  if (capacity < 3 || step < 1) return 0;
  int64_t a = Degrees(arc.angle);
  int64_t s = arc.start, e = arc.end;
  if (s > e) std::swap(s, e);
  // Raising both by whole turns while the start is negative and lowering them
  // while the end is above 360, done in one step each.
  if (s < 0) {
    // Enough whole turns to lift the start to 0 or above: start -400 gives turns = (400 + 359) /
    // 360 = 2, so the start becomes 320.
    int64_t turns = (-s + 359) / 360;
    s += 360 * turns;
    e += 360 * turns;
  }
  if (e > 360) {
    // An end of 725 gives turns = (365 + 359) / 360 = 2, lowering it to 5; the start may go
    // negative again and is wrapped per point below.
    int64_t turns = (e - 360 + 359) / 360;
    s -= 360 * turns;
    e -= 360 * turns;
  }
  if (e - s > 360) {
    s = 0;
    e = 360;
  }
  double sA = ArcSin(a), cA = ArcCos(a);
  int32_t n = 0;
  // Running to e + step and clamping with min makes the last point land exactly on e: s 0, e 100,
  // step 30 visits 0, 30, 60, 90, 100.
  for (int64_t i = s; i < e + step; i += step) {
    int64_t t = std::min(i, e);
    if (t < 0) t += 360;
    double ct = ArcCos(t), st = ArcSin(t);
    int64_t X = (int64_t)std::nearbyint(cx + rx * ct * cA - ry * st * sA);
    int64_t Y = (int64_t)std::nearbyint(cy - rx * ct * sA - ry * st * cA);
    zvPoint p = {(int32_t)(X >> 16), (int32_t)(Y >> 16)};
    // Consecutive points that round to the same pixel are kept once, so small radii give few
    // points.
    if (n > 0 && points[n - 1].x == p.x && points[n - 1].y == p.y) continue;
    // Stops one short of capacity so the centre point below still fits.
    if (n >= capacity - 1) break;
    points[n++] = p;
  }
  // Only a partial arc is closed to the centre, making a wedge; a full turn is left as a ring.
  if (arc.closeToCentre && e - s < 360) points[n++] = zvPoint{(int32_t)((int64_t)cx >> 16), (int32_t)((int64_t)cy >> 16)};
  while (n < 2) {
    points[n] = points[n - 1];
    n++;
  }
  return n;
}

void RotatePoints(int32_t angle, int32_t width, int32_t height, zvPointD* points, int32_t count, int32_t normalise,
                  int32_t* minX, int32_t* minY, int32_t* outWidth, int32_t* outHeight) {
  // Turning by 360 minus the angle rotates the points the other way from the angle's sign.
  double t = (double)(360 - Degrees(angle)) * M_PI / 180.0;
  double c = std::cos(t), s = std::sin(t);
  // Halves use integer division before the conversion: width 5 gives 2.
  double ox = width / 2, oy = height / 2;
  // With no points x1 = -1 and x0 = 0, so the reported width and height are -1 - 0 + 1 = 0.
  double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  for (int32_t i = 0; i < count; i++) {
    double dx = points[i].x - ox, dy = points[i].y - oy;
    points[i].x = ox + Truncate(c * dx - s * dy);
    points[i].y = oy + Truncate(s * dx + c * dy);
    if (i == 0 || points[i].x < x0) x0 = points[i].x;
    if (i == 0 || points[i].y < y0) y0 = points[i].y;
    if (i == 0 || points[i].x > x1) x1 = points[i].x;
    if (i == 0 || points[i].y > y1) y1 = points[i].y;
  }
  if (normalise)
    for (int32_t i = 0; i < count; i++) {
      points[i].x -= x0;
      points[i].y -= y0;
    }
  if (minX) *minX = (int32_t)x0;
  if (minY) *minY = (int32_t)y0;
  // Width and height count both end pixels, so x from 2 to 7 gives 6.
  if (outWidth) *outWidth = (int32_t)(x1 - x0 + 1);
  if (outHeight) *outHeight = (int32_t)(y1 - y0 + 1);
}

int32_t BuildShapeOutline(const zvShape* shape, int32_t width, int32_t height, zvPointD* points) {
  int32_t c = width / 2, e = height / 2;
  int32_t count = 0;
  switch (shape->kind) {
    case SHAPE_BOX: {
      if (shape->roundness == 0) {
        const zvPointD box[5] = {{0, 0}, {(double)width - 1, 0}, {(double)width - 1, (double)height - 1},
                                 {0, (double)height - 1}, {0, 0}};
        std::copy(box, box + 5, points);
        return 5;
      }
      // Roundness is a percentage of half the shorter side; any negative value becomes 0.01 and
      // anything above 100 becomes 100.
      double p = shape->roundness <= 0 ? 0.01 : std::min(shape->roundness, 100);
      // Example: 40 by 20 at roundness 50 gives r = 0.5 * (20 / 2) = 5, so step 30 below.
      int32_t r = (int32_t)(p / 100.0 * (std::min(width, height) / 2));
      int32_t step = r <= 2 ? 90 : r < 10 ? 30 : r < 15 ? 18 : 5;
      struct Corner {
        int32_t cx, cy, from, to;
      } corners[4] = {{r, r, 90, 180},
                      {r, height - r - 1, 180, 270},
                      {width - r - 1, height - r - 1, 270, 360},
                      {width - r - 1, r, 0, 90}};
      for (const Corner& k : corners) {
        zvPointD centre = {(double)k.cx, (double)k.cy};
        // Each corner centre is turned about the picture centre first, and the arc itself is then
        // turned by the same rotation.
        if (shape->rotation != 0) RotatePoints(shape->rotation, width, height, &centre, 1, 0, nullptr, nullptr, nullptr, nullptr);
        // Capacity SHAPE_MAX_POINTS - 1 leaves the one slot Close may fill.
        count = AppendArc(points, count, SHAPE_MAX_POINTS - 1,
                          {.angle = shape->rotation, .start = k.from, .end = k.to, .step = step,
                           .cx = centre.x * 65536, .cy = centre.y * 65536, .rx = r * 65536.0, .ry = r * 65536.0});
      }
      return Close(points, count);
    }
    case SHAPE_CIRCLE:
    case SHAPE_ELLIPSE:
      count = AppendArc(points, 0, SHAPE_MAX_POINTS - 1,
                        {.angle = shape->rotation, .end = 360, .step = ArcStep(std::max(c, e), 3), .cx = c * 65536.0,
                         .cy = e * 65536.0, .rx = c * 65536.0, .ry = e * 65536.0});
      return Close(points, count);
    case SHAPE_ARC: {
      int64_t start = shape->arcStart, end = shape->arcEnd;
      // Whole turns added at once: the end is raised until it is not below
      // the start (clockwise), or the start until it is not below the end.
      if (shape->clockwise) {
        // Clockwise with start 300 and end 10: end becomes 10 + 360 * 1 = 370.
        if (end < start) end += 360 * ((start - end + 359) / 360);
      } else if (start < end) {
        start += 360 * ((end - start + 359) / 360);
      }
      int64_t ns = -start, ne = -end;
      // The angles only matter modulo whole turns and by their difference.
      int64_t shift = ns < ne ? ns : ne;
      // Shifts both angles by whole turns so the smaller lies in 0..359: ns -370, ne -300 give
      // base 720, so 350 and 420, which ArcPoints lowers to -10 and 60.
      int64_t base = ((shift % 360) + 360) % 360 - shift;
      ns += base;
      ne += base;
      if (std::max(ns, ne) - std::min(ns, ne) > 360) {  // more than a turn apart: the whole ellipse
        ns = 0;
        ne = 360;
      }
      count = AppendArc(points, 0, SHAPE_MAX_POINTS - 1,
                        {.angle = shape->rotation, .start = (int32_t)ns, .end = (int32_t)ne,
                         .step = ArcStep(std::max(c, e), 3), .closeToCentre = 1, .cx = c * 65536.0,
                         .cy = e * 65536.0, .rx = c * 65536.0, .ry = e * 65536.0});
      return Close(points, count);
    }
    case SHAPE_POLYGON: {
      if (!shape->points || shape->pointCount < 1) return 0;
      int32_t n = std::min(shape->pointCount, (int32_t)SHAPE_MAX_POINTS);
      // Polygon points are scaled from the shape's own size to the requested one; a shape size of
      // 0 or less keeps scale 1, and a shape width of 100 drawn at 50 halves every x.
      double sx = shape->width > 0 ? (double)width / shape->width : 1.0;
      double sy = shape->height > 0 ? (double)height / shape->height : 1.0;
      for (int32_t i = 0; i < n; i++) {
        points[i] = shape->points[i];
        if (width != shape->width) points[i].x *= sx;
        if (height != shape->height) points[i].y *= sy;
      }
      return n;
    }
    default:
      // An unknown kind yields no points.
      return 0;
  }
}
