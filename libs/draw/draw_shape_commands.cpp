// Circle, Ellipse, Arc and Polygon: shape descriptions for DrawShape.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/error_codes.h"
#include "gfx/bitmap.h"
#include "gfx/position.h"
#include "gfx/shape.h"
#include "libs/draw/draw_commands.h"
#include "libs/draw/draw_target_access.h"
#include "player/runtime.h"
#include "vm/api.h"

namespace {

// An absent colour argument gives 0, and the signed integer is taken bit for bit as the unsigned
// colour.
uint32_t Colour(VmThread* L, int index) { return (uint32_t)GetOptionalIntArg(L, index, 0); }

// A shape of (2 rx + 1) x (2 ry + 1); radii no picture can hold give 1000.
int32_t RoundShape(zvShape* s, int32_t kind, int32_t x, int32_t y, int32_t rx, int32_t ry) {
  // Both sides are computed in 64 bits, so a radius near INT32_MAX cannot overflow before the
  // check. For example, rx 10 gives a width of 21. On failure the shape is left untouched.
  if ((int64_t)rx * 2 + 1 > ZV_BITMAP_MAX_SIDE || (int64_t)ry * 2 + 1 > ZV_BITMAP_MAX_SIDE) return ZV_ERR_OUT_OF_MEMORY;
  s->kind = kind;
  s->x = x;
  s->y = y;
  s->width = 2 * rx + 1;
  s->height = 2 * ry + 1;
  return 0;
}

}  // namespace

VmCommandResult DrawCircle(VmThread* L) {
  CheckArgCount(L, 3, 4);
  int32_t x = CheckIntArg(L, 1), y = CheckIntArg(L, 2), r = CheckIntArg(L, 3);
  // A zero or negative radius is refused before any shape is built.
  if (r <= 0) return ZV_ERR_WRONG_USAGE;
  zvShape s = {};
  if (int32_t err = RoundShape(&s, SHAPE_CIRCLE, x, y, r, r)) return err;
  s.color = Colour(L, 4);
  return DrawShape(&s);
}

VmCommandResult DrawEllipse(VmThread* L) {
  CheckArgCount(L, 4, 6);
  int32_t x = CheckIntArg(L, 1), y = CheckIntArg(L, 2), rx = CheckIntArg(L, 3), ry = CheckIntArg(L, 4);
  if (rx <= 0 || ry <= 0) return ZV_ERR_WRONG_USAGE;
  zvShape s = {};
  if (int32_t err = RoundShape(&s, SHAPE_ELLIPSE, x, y, rx, ry)) return err;
  s.color = Colour(L, 5);
  s.rotation = GetOptionalIntArg(L, 6, 0);
  return DrawShape(&s);
}

VmCommandResult DrawArc(VmThread* L) {
  CheckArgCount(L, 6, 9);
  int32_t x = CheckIntArg(L, 1), y = CheckIntArg(L, 2), rx = CheckIntArg(L, 3), ry = CheckIntArg(L, 4);
  int32_t start = CheckIntArg(L, 5), end = CheckIntArg(L, 6);
  // The angles are checked before the start == end test, so a negative angle is an error even when
  // nothing would be drawn.
  if (rx <= 0 || ry <= 0 || start < 0 || end < 0) return ZV_ERR_WRONG_USAGE;
  uint32_t colour = Colour(L, 7);
  int32_t clockwise = GetOptionalIntArg(L, 8, 1), rotation = GetOptionalIntArg(L, 9, 0);
  // Equal angles draw nothing and succeed without reaching RoundShape's size check.
  if (start == end) return 0;
  zvShape s = {};
  if (int32_t err = RoundShape(&s, SHAPE_ARC, x, y, rx, ry)) return err;
  s.arcStart = start;
  s.arcEnd = end;
  s.clockwise = clockwise;
  s.rotation = rotation;
  s.color = colour;
  return DrawShape(&s);
}

namespace {

// One size of the "scale" option: a number, a percentage of the current
// size, or KEEPASPRAT.
int32_t ScaleSize(VmThread* L, int index, int32_t current, int32_t* out) {
  int32_t code = 0;
  // A string is read by CheckNumberOrPercentArg against the current size, so a percentage scales
  // that size.
  if (VmType(L, index) == VM_TSTRING) {
    *out = CheckNumberOrPercentArg(L, index, current, 1);
    return 0;
  }
  // Any non-string that is not a number is wrong usage. A number is saturated into int32 range.
  double v = TryGetNumber(L, index, &code);
  if (code) return ZV_ERR_WRONG_USAGE;
  *out = SaturateToInt32(v);
  return 0;
}

}  // namespace

VmCommandResult DrawPolygon(VmThread* L) {
  CheckArgCount(L, 4, 6);
  int32_t x = CheckIntArg(L, 1), y = CheckIntArg(L, 2);
  CheckTableArg(L, 3);
  int32_t count = CheckIntArg(L, 4);
  uint32_t colour = Colour(L, 5);
  // The point count is checked only after the first five arguments are read.
  if (count < 2 || count > 1000) return ZV_ERR_WRONG_USAGE;
  std::vector<zvPointD> points;
  try {
    points.resize(SHAPE_MAX_POINTS);
  } catch (...) {
    return ZV_ERR_OUT_OF_MEMORY;
  }
  // Coordinates are read from table index 0 on, x at 2i and y at 2i+1, so 3 points use indices 0
  // to 5. A non-finite coordinate is refused.
  for (int32_t i = 0; i < count; i++) {
    VmRawGetInt(L, 3, 2 * i);
    points[i].x = CheckNumberField(L, -1, "polygon");
    VmPop(L, 1);
    VmRawGetInt(L, 3, 2 * i + 1);
    points[i].y = CheckNumberField(L, -1, "polygon");
    VmPop(L, 1);
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return ZV_ERR_WRONG_USAGE;
  }
  int32_t rotation = 0;
  double scaleW = 0, scaleH = 0;
  bool scale = false;
  // The sixth argument is either an options table with "rotate" and "scale" entries or a plain
  // integer rotation; nil means neither.
  if (VmGetTop(L) >= 6) {
    int type = VmType(L, 6);
    if (type == VM_TTABLE) {
      VmPushString(L, "rotate");
      VmGetTable(L, 6);
      // fmod keeps the sign, so 370 gives 10 and -370 gives -10.
      if (VmType(L, -1) != VM_TNIL) rotation = SaturateToInt32(std::fmod(CheckNumberField(L, -1, "rotate"), 360.0));
      VmPop(L, 1);
      VmPushString(L, "scale");
      VmGetTable(L, 6);
      // Entries 0 and 1 of the scale table are pushed and left on the stack. Only their stack
      // positions are kept, because ScaleSize needs the unscaled size, which is known only after
      // the extents are found.
      if (VmType(L, -1) == VM_TTABLE) {
        scale = true;
        int top = VmGetTop(L);
        VmRawGetInt(L, top, 0);
        VmRawGetInt(L, top, 1);
        scaleW = top + 1;
        scaleH = top + 2;
      } else {
        VmPop(L, 1);
      }
    } else if (type != VM_TNIL) {
      rotation = CheckIntArg(L, 6);
    }
  }
  // Extents: the polygon starts at 0 and is as large as its rounded extent.
  double minX = points[0].x, minY = points[0].y, maxX = minX, maxY = minY;
  for (int32_t i = 1; i < count; i++) {
    minX = std::min(minX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxX = std::max(maxX, points[i].x);
    maxY = std::max(maxY, points[i].y);
  }
  // The size comes from rounded bounds: x from 0.4 to 9.6 gives 10 - 0 + 1 = 11 pixels.
  double rw = std::round(maxX) - std::round(minX) + 1, rh = std::round(maxY) - std::round(minY) + 1;
  if (rw > double(ZV_BITMAP_MAX_SIDE) || rh > double(ZV_BITMAP_MAX_SIDE)) return ZV_ERR_OUT_OF_MEMORY;
  int32_t width = (int32_t)rw, height = (int32_t)rh;
  for (int32_t i = 0; i < count; i++) {
    points[i].x -= minX;
    points[i].y -= minY;
  }
  if (scale) {
    int32_t nw = 0, nh = 0;
    if (int32_t err = ScaleSize(L, (int)scaleW, width, &nw)) return err;
    if (int32_t err = ScaleSize(L, (int)scaleH, height, &nh)) return err;
    // KeepAspectSize gets the unscaled size along with both requested sizes, and any error it
    // returns ends the command.
    if (int32_t err = KeepAspectSize(width, height, &nw, &nh)) return err;
    if (nw > ZV_BITMAP_MAX_SIDE || nh > ZV_BITMAP_MAX_SIDE) return ZV_ERR_OUT_OF_MEMORY;
    // The factors come from the integer sizes: a width of 11 scaled to 22 gives fx 2.
    double fx = (double)nw / width, fy = (double)nh / height;
    for (int32_t i = 0; i < count; i++) {
      points[i].x *= fx;
      points[i].y *= fy;
    }
    width = nw;
    height = nh;
  }
  int32_t n = count;
  // The outline is closed by repeating the first point when the last one differs, so pointCount
  // can be count + 1.
  if (points[n - 1].x != points[0].x || points[n - 1].y != points[0].y) points[n++] = points[0];
  zvShape s = {};
  s.kind = SHAPE_POLYGON;
  s.x = SaturateToInt32(x + std::round(minX));
  s.y = SaturateToInt32(y + std::round(minY));
  s.width = width;
  s.height = height;
  s.points = points.data();
  s.pointCount = n;
  s.rotation = rotation;
  s.color = colour;
  return DrawShape(&s);
}
