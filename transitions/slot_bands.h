// The work bands of the frame workers' slots, one below the other in one
// block. A band of a large display is too small for large pages of its own
// and would be faulted in page by page when its slot is first used, so
// that first frames, and whichever later frame first gives a thread a band,
// paid for it; one block of all the bands takes a few large pages instead.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"

struct zvSlotBands {
  zvBitmap* block;  // the bands' memory; NULL when each band has its own
};

// count screen bitmaps of width x rows in bands[0 .. count - 1]: 0, or 1000
// when memory is short (every band is then NULL).
int32_t AllocSlotBands(zvSlotBands* slots, int32_t width, int32_t rows, int32_t count, zvBitmap** bands);
// Disposes of the bands and their block (bands may hold NULLs).
void FreeSlotBands(zvSlotBands* slots, int32_t count, zvBitmap** bands);
