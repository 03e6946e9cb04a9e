// The work bands of the frame workers' slots in one block.
#include "base/error_codes.h"
#include "transitions/slot_bands.h"

int32_t AllocSlotBands(zvSlotBands* slots, int32_t width, int32_t rows, int32_t count, zvBitmap** bands) {
  slots->block = nullptr;
  for (int32_t k = 0; k < count; k++) bands[k] = nullptr;
  if (count < 1 || rows < 1) return ZV_ERR_OUT_OF_MEMORY;
  // Taller than a bitmap may be: each band has its own memory.
  if (rows <= ZV_BITMAP_MAX_SIDE / count) slots->block = AllocScreenBitmap(width, rows * count);
  bool ok = true;
  for (int32_t k = 0; k < count; k++) {
    const zvBitmap* b = slots->block;
    bands[k] = b != nullptr ? WrapBitmap(b->Planes[0] + (size_t)k * (size_t)rows * (size_t)b->BytesPerRow, width,
                                         rows, b->Format, b->BytesPerRow)
                            : AllocScreenBitmap(width, rows);
    ok = ok && bands[k] != nullptr;
  }
  if (ok) return 0;
  FreeSlotBands(slots, count, bands);
  return ZV_ERR_OUT_OF_MEMORY;
}

void FreeSlotBands(zvSlotBands* slots, int32_t count, zvBitmap** bands) {
  for (int32_t k = 0; k < count; k++) {
    DisposeBitmap(bands[k]);
    bands[k] = nullptr;
  }
  DisposeBitmap(slots->block);
  slots->block = nullptr;
}
