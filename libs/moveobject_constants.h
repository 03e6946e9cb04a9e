// The move engine's script constants: the special paths.
#pragma once

#include "vm/aux.h"

inline constexpr zvConstantEntry MoveObjectConstants[] = {
    {"BOUNCE", nullptr, 1},     {"SMOOTHOUT", nullptr, 2},  {"DAMPED", nullptr, 3},      {"SINE", nullptr, 4},
    {"BIGSINE", nullptr, 5},    {"LOWERCURVE", nullptr, 6}, {"UPPERCURVE", nullptr, 7},  {nullptr, nullptr, 0},
};
