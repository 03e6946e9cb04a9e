// The paths of the move engine: where a moving object is at each frame,
// straight or along a special path (bounce, smooth stop, damped swing, sine
// waves, curves). Pure arithmetic on 64-bit positions, so that no speed or
// distance a script passes can overflow.
#pragma once

#include <cstdint>

#include "libs/moveobject/move_object.h"

enum : int32_t { MOVE_SINE_STEPS = 79, MOVE_SWING_PHASES = 6 };

// One coordinate on its way: where it is, where it goes, in which direction
// (-1, 0, 1), by how much per frame, and how many of the next frames move
// one pixel more (the remainder of a diagonal spread over its first frames).
struct zvMoveAxis {
  int64_t pos, end;
  int32_t dir;
  int64_t step, initialStep, extra;
};

struct zvMovePath {
  zvMoveAxis x, y;
  int32_t path;    // ZV_PATH_*, or 0 for straight
  int64_t speed;   // pixels per frame
  int32_t frames;  // frames computed so far
  int32_t ended;   // the position computed last is the final one
  // BOUNCE and DAMPED: -1 while approaching the end, then the swing phase.
  int32_t phase;
  int64_t swingUnit;  // the move's x step at arrival
  int64_t swingStep;
  // SINE and BIGSINE.
  int32_t sineTable[MOVE_SINE_STEPS];
  int64_t sineIndex, sineAdvance;
  int32_t arrived;
  // LOWERCURVE and UPPERCURVE: distance travelled and the whole distance.
  int64_t travelled, distance;
};

// Prepares a move from start to end (start and end differ) of an object of
// width x height at speed pixels per frame (above 0); targetHeight sizes the
// big sine wave.
void StartMovePath(zvMovePath* p, int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd, int32_t width,
                   int32_t height, int64_t speed, int32_t path, int32_t targetHeight);
// Computes the position of the next frame; sets ended on the last one.
void StepMovePath(zvMovePath* p);
