// The size arguments of the Scale commands of brushes, sprites and anims.
#pragma once

#include <cstdint>

struct VmThread;

// Reads arguments 2 and 3 (numbers, or percentages of the current width
// and height; #KEEPASPRAT keeps the aspect ratio) and the optional smooth
// flag of argument 4 into *newWidth, *newHeight and *smooth. 0, or the
// error of two #KEEPASPRAT.
int32_t ReadScaleArgs(VmThread* L, int32_t width, int32_t height, int32_t* newWidth, int32_t* newHeight,
                      int* smooth);
