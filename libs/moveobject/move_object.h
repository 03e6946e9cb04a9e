// The move engine: moves a brush, text object, layer, anim or sprite from a
// start to an end position frame by frame, at a speed and optionally along a
// special path. Blocks until the object has arrived (or the user quits).
#pragma once

#include <cstdint>

struct VmThread;

enum : int32_t {
  ZV_PATH_BOUNCE = 1,
  ZV_PATH_SMOOTHOUT = 2,
  ZV_PATH_DAMPED = 3,
  ZV_PATH_SINE = 4,
  ZV_PATH_BIGSINE = 5,
  ZV_PATH_LOWERCURVE = 6,
  ZV_PATH_UPPERCURVE = 7
};

// type: 3 BRUSH, 4 ANIM, 8 TEXTOBJECT, 22 LAYER, 32 SPRITE. speed -1 normal,
// -2 fast, -3 slow or a positive step; frameStep -1 when absent; path 0
// straight. 0 or an error code.
int32_t MoveObject(VmThread* L, int32_t type, int32_t id, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd,
                   int32_t speed, int32_t frameStep, int32_t path);
