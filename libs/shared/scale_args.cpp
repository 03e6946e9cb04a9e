/*
 * Reads the target size of a Scale command as numbers or percentages of the current size, and lets
 * KeepAspectSize settle the aspect ratio.
 */
#include "libs/shared/scale_args.h"

#include "gfx/position.h"
#include "vm/aux.h"

int32_t ReadScaleArgs(VmThread* L, int32_t width, int32_t height, int32_t* newWidth, int32_t* newHeight,
                      int* smooth) {
  *newWidth = CheckNumberOrPercentArg(L, 2, width, 1);
  *newHeight = CheckNumberOrPercentArg(L, 3, height, 1);
  *smooth = GetOptionalIntArg(L, 4, 0) != 0;
  return KeepAspectSize(width, height, newWidth, newHeight);
}
