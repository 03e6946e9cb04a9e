// What the squashing effects (FLIPCOIN, CRUSH) share: whole pictures scaled
// to a size per frame and shown at a display position. They play only for
// whole background pictures, at display position (0, 0).
//
// A picture squashed along one axis keeps its size along the other, so it is
// scaled in bands across the squashed axis (whole columns when heights
// change, whole rows when widths change): every band maps its lines one to
// one and the squashed axis as the whole picture would, which gives the
// picture of one whole scaling without a work bitmap of the picture's size.
// On a large picture the bands of a round are scaled on the frame workers,
// each in a slot of its own.
#pragma once

#include <cstdint>

#include "transitions/slot_bands.h"
#include "transitions/transition.h"

enum : int32_t { ZV_SQUASH_MOST_SLOTS = 16 };

struct zvSquashWork {
  zvSlotBands block;                      // the bands' memory
  zvBitmap* bands[ZV_SQUASH_MOST_SLOTS];  // columns x H (heights change) or W x rows (widths change)
  int32_t* tables[ZV_SQUASH_MOST_SLOTS];  // a slot's scaling tables: W + 1 and H + 1 entries
  int32_t slots;
  int32_t vertical;  // 1: heights change
  int32_t lines;     // columns or rows per band
};

// Allocates the band bitmaps before the first frame; 1000 when memory is short.
int32_t OpenSquashWork(const zvTransitionParams* p, int32_t vertical, zvSquashWork* work);
void CloseSquashWork(zvSquashWork* work);

// Squash work held for as long as the guard lives (openCode: what
// OpenSquashWork returned), closed on every way out of the scope.
struct zvOwnedSquashWork : zvSquashWork {
  int32_t openCode;
  zvOwnedSquashWork(const zvTransitionParams* p, int32_t vertical)
      : zvSquashWork{}, openCode(OpenSquashWork(p, vertical, this)) {}
  ~zvOwnedSquashWork() { CloseSquashWork(this); }
  zvOwnedSquashWork(const zvOwnedSquashWork&) = delete;
  zvOwnedSquashWork& operator=(const zvOwnedSquashWork&) = delete;
};

// Scales the whole picture (W x H) to W x size (vertical) or size x H and
// shows it at (x, y) on the display. A size below 1 draws nothing. 0 or the
// scaling's error.
int32_t ShowScaled(const zvTransitionParams* p, zvSquashWork* work, const zvBitmap* picture, int32_t x, int32_t y,
                   int32_t size);
