// Position constants and the aspect-keeping size rule.
#include "gfx/position.h"

#include <cmath>

#include "base/error_codes.h"

// Called only when a resolve needs the current area and the caller gave none. When it is null,
// that area is empty at origin 0.
zvTargetAreaHook CurrentTargetArea = nullptr;

int32_t SaturateToInt32(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return (int32_t)d;
}

static int32_t Saturate64(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (int32_t)v;
}

// True when value is constant k plus an offset in -4999..4999.
static bool IsConstant(int32_t value, int32_t k, int64_t* offset) {
  // Unsigned wrap folds the range test into one compare: POS_CENTER + 10 gives u = 5009 and offset
  // 10, while values outside k-4999..k+4999 wrap above 9998.
  uint32_t u = (uint32_t)value - (uint32_t)k + 4999u;
  if (u > 9998u) return false;
  *offset = (int64_t)u - 4999;
  return true;
}

// Origin and size of the area along one axis.
static void AreaOf(int32_t given, bool vertical, int64_t* origin, int64_t* size) {
  // A nonzero given size always means origin 0, and the hook is not consulted.
  if (given != 0) { *origin = 0; *size = given; return; }
  zvTargetArea area = {0, 0, 0, 0};
  if (CurrentTargetArea) CurrentTargetArea(&area);
  *origin = vertical ? area.y : area.x;
  *size = vertical ? area.height : area.width;
}

// The nine constants as (constant, near-side, far-side) pairs per axis.
static int32_t Resolve(int32_t value, int32_t object, int32_t given, bool vertical) {
  const int32_t before = vertical ? POS_TOP : POS_LEFT;
  const int32_t after = vertical ? POS_BOTTOM : POS_RIGHT;
  const int32_t outBefore = vertical ? POS_TOPOUT : POS_LEFTOUT;
  const int32_t outAfter = vertical ? POS_BOTTOMOUT : POS_RIGHTOUT;
  int64_t off, origin, area;
  int64_t obj = object;
  if (IsConstant(value, POS_CENTER, &off)) {
    AreaOf(given, vertical, &origin, &area);
    // Computed in 64 bits and then saturated. Area 640, object 100 and offset 0 give 270. The
    // division truncates toward zero when the object is larger than the area.
    return Saturate64(origin + (area - obj) / 2 + off);
  }
  if (IsConstant(value, before, &off)) {
    AreaOf(given, vertical, &origin, &area);
    return Saturate64(origin + off);
  }
  if (IsConstant(value, after, &off)) {
    AreaOf(given, vertical, &origin, &area);
    // Puts the object's far edge on the area's far edge, so area 640 and object 100 give 540.
    return Saturate64(origin + area - obj + off);
  }
  if (IsConstant(value, outBefore, &off)) {
    AreaOf(given, vertical, &origin, &area);
    // The outside constants place the object just beyond the area: before gives origin - object,
    // after gives origin + area.
    return Saturate64(origin - obj + off);
  }
  if (IsConstant(value, outAfter, &off)) {
    AreaOf(given, vertical, &origin, &area);
    return Saturate64(origin + area + off);
  }
  return value;
}

int32_t ResolveX(int32_t value, int32_t objectWidth, int32_t areaWidth) {
  return Resolve(value, objectWidth, areaWidth, false);
}

int32_t ResolveY(int32_t value, int32_t objectHeight, int32_t areaHeight) {
  return Resolve(value, objectHeight, areaHeight, true);
}

static int32_t RoundHalfUp(double v) {
  int32_t whole = SaturateToInt32(v);
  // For negative values the fraction is negative and never rounds, so -2.5 stays -2 while 2.5
  // becomes 3.
  float fraction = (float)(v - std::trunc(v));
  if (fraction >= 0.5f && whole < INT32_MAX) whole++;
  return whole;
}

int KeepAspectSize(int32_t sourceWidth, int32_t sourceHeight, int32_t* width, int32_t* height) {
  double ratio = (double)sourceWidth / (double)sourceHeight;
  // KEEPASPRAT is positive, so it passes this check; any other size below 1 fails here first.
  if (*width <= 0 || *height <= 0) return ZV_ERR_SIZE_BELOW_ONE;
  if (*width == KEEPASPRAT) {
    if (*height == KEEPASPRAT) return ZV_ERR_WRONG_USAGE;
    *width = RoundHalfUp(ratio * *height);
  } else if (*height == KEEPASPRAT) {
    *height = RoundHalfUp(*width / ratio);
  }
  return 0;
}
