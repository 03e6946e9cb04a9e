// The text library's script constants: styles, the line-input filters and
// the shadow directions. A header of its own so that the test compiler
// reads the same table.
#pragma once

#include "vm/aux.h"

enum zvInputFilter : int32_t {
  INPUT_ALL = 0,
  INPUT_ALPHANUMERICAL = 1,
  INPUT_ALPHABETICAL = 2,
  INPUT_NUMERICAL = 3,
  INPUT_HEXNUMERICAL = 4
};

// The 20 entries in the order the library registers them.
inline constexpr zvConstantEntry TextConstants[] = {
    {"NORMAL", nullptr, 1},
    {"BOLD", nullptr, 2},
    {"ITALIC", nullptr, 4},
    {"UNDERLINED", nullptr, 8},
    {"ANTIALIAS", nullptr, 16},
    {"SHADOW", nullptr, 32},
    {"EDGE", nullptr, 64},
    {"ALL", nullptr, INPUT_ALL},
    {"ALPHANUMERICAL", nullptr, INPUT_ALPHANUMERICAL},
    {"ALPHABETICAL", nullptr, INPUT_ALPHABETICAL},
    {"NUMERICAL", nullptr, INPUT_NUMERICAL},
    {"HEXNUMERICAL", nullptr, INPUT_HEXNUMERICAL},
    {"SHDWNORTH", nullptr, 0},
    {"SHDWNORTHEAST", nullptr, 1},
    {"SHDWEAST", nullptr, 2},
    {"SHDWSOUTHEAST", nullptr, 3},
    {"SHDWSOUTH", nullptr, 4},
    {"SHDWSOUTHWEST", nullptr, 5},
    {"SHDWWEST", nullptr, 6},
    {"SHDWNORTHWEST", nullptr, 7},
    {nullptr, nullptr, 0},
};
