// The move engine's script constants: the special paths.
#pragma once

#include "libs/moveobject/move_object.h"
#include "vm/aux.h"

// Maps the script names of the special move paths to the engine's ZV_PATH values, in a table that
// ends with the entry whose name is null and whose value is 0.
inline constexpr zvConstantEntry MoveObjectConstants[] = {
    {"BOUNCE", nullptr, ZV_PATH_BOUNCE},
    {"SMOOTHOUT", nullptr, ZV_PATH_SMOOTHOUT},
    {"DAMPED", nullptr, ZV_PATH_DAMPED},
    {"SINE", nullptr, ZV_PATH_SINE},
    {"BIGSINE", nullptr, ZV_PATH_BIGSINE},
    {"LOWERCURVE", nullptr, ZV_PATH_LOWERCURVE},
    {"UPPERCURVE", nullptr, ZV_PATH_UPPERCURVE},
    {nullptr, nullptr, 0},
};
