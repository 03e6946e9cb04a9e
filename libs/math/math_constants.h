// The math library's script constants. A header of its own so that the test
// compiler can read the table without linking the library.
#pragma once

#include "vm/aux.h"

inline constexpr zvConstantEntry MathConstants[] = {
    {"PI", nullptr, 3.141592653589793},
    {nullptr, nullptr, 0},
};
