// Points of ellipses and elliptic arcs, one per degree.
#include "gfx/polygon.h"
#include "gfx/tables.h"

// The table index of any angle, negative ones included.
static int32_t DegreeIndex(int64_t degrees) {
  // C++ keeps the sign of the dividend, so -90 % 360 is -90, and adding 360 gives index 270.
  int64_t d = degrees % 360;
  return (int32_t)(d < 0 ? d + 360 : d);
}

static int32_t Coordinate(int64_t radius, int32_t table) {
  // Table entries are read as parts of 2048 and offset by the radius, e.g. radius 10 with entry
  // 1024 gives 10 + 21 * 1024 / 2048 = 20, with 0 gives 10 and with -1024 gives 0; results are
  // clamped to 32 bits.
  int64_t v = radius + (2 * radius + 1) * table / 2048;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

static zvPoint EllipsePoint(int32_t rx, int32_t ry, int64_t degrees) {
  int32_t d = DegreeIndex(degrees);
  return {Coordinate(rx, CosineTable[d]), Coordinate(ry, SineTable[d])};
}

// The caller's buffer must hold endAngle - startAngle + 3 points; when the start is past the end,
// only the start point and the two closing points are written.
int32_t ComputeEllipsePoints(zvPoint* points, int32_t rx, int32_t ry, int32_t startAngle, int32_t endAngle) {
  int32_t n = 0;
  points[n++] = EllipsePoint(rx, ry, startAngle);
  for (int64_t d = (int64_t)startAngle + 1; d <= endAngle; d++) points[n++] = EllipsePoint(rx, ry, d);
  // A full turn from 0 to 360 returns its 361 points as they are; an arc adds the point (rx, ry),
  // where a zero table entry lands, and repeats its first point to close the shape.
  if (startAngle == 0 && endAngle == 360) return n;
  points[n++] = {rx, ry};
  points[n++] = points[0];
  return n;
}
