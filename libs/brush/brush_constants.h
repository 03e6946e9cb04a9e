// The brush library's script constants: what drawing into a selected mask
// or alpha channel writes.
#pragma once

#include "vm/aux.h"

inline constexpr zvConstantEntry BrushConstants[] = {
    {"MASKVISIBLE", nullptr, 0},
    {"MASKINVISIBLE", nullptr, 1},
    {"VANILLACOPY", nullptr, -1},
    {nullptr, nullptr, 0},
};
