// Position constants, the aspect-keeping size rule and the saturating
// conversion the graphics engine uses for computed coordinates.
#pragma once

#include <cstdint>

enum : int32_t {
  POS_CENTER = -100000,
  POS_LEFT = -90000,
  POS_RIGHT = -80000,
  POS_TOP = -70000,
  POS_BOTTOM = -60000,
  POS_LEFTOUT = -50000,
  POS_RIGHTOUT = -40000,
  POS_TOPOUT = -30000,
  POS_BOTTOMOUT = -20000,
  KEEPASPRAT = 100000,
  USELAYERPOSITION = 100000
};

// The area that position constants refer to when the caller gives none: the
// active clip region of the current drawing target (its origin and size), or
// the target itself (origin 0). The drawing-target code installs the hook;
// without it the area is empty at origin 0.
struct zvTargetArea {
  int32_t x, y, width, height;
};
typedef void (*zvTargetAreaHook)(zvTargetArea* area);
extern zvTargetAreaHook CurrentTargetArea;

// A coordinate that may be a position constant (plus an offset of
// -4999..4999) resolved for an object of the given size in an area of the
// given size (0: the current target's area); other values come back unchanged.
int32_t ResolveX(int32_t value, int32_t objectWidth, int32_t areaWidth);
int32_t ResolveY(int32_t value, int32_t objectHeight, int32_t areaHeight);

// Replaces a KEEPASPRAT width or height by the size that keeps the source's
// aspect ratio, rounded half up. 0, 1217 (a size below 1) or 1055 (both KEEPASPRAT).
int KeepAspectSize(int32_t sourceWidth, int32_t sourceHeight, int32_t* width, int32_t* height);

// Double to signed 32-bit, truncating toward zero and saturating; NaN gives 0.
int32_t SaturateToInt32(double d);
