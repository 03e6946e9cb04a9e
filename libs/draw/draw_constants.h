// The draw library's script constants. A header of its own so that the test
// compiler can read the table without linking the library.
#pragma once

#include "vm/aux.h"

inline constexpr zvConstantEntry DrawConstants[] = {
    {"BLACK", nullptr, 0x000000},
    {"MAROON", nullptr, 0x800000},
    {"GREEN", nullptr, 0x008000},
    {"OLIVE", nullptr, 0x808000},
    {"NAVY", nullptr, 0x000080},
    {"PURPLE", nullptr, 0x800080},
    {"TEAL", nullptr, 0x008080},
    {"GRAY", nullptr, 0x808080},
    {"SILVER", nullptr, 0xC0C0C0},
    {"RED", nullptr, 0xFF0000},
    {"LIME", nullptr, 0x00FF00},
    {"YELLOW", nullptr, 0xFFFF00},
    {"BLUE", nullptr, 0x0000FF},
    {"FUCHSIA", nullptr, 0xFF00FF},
    {"AQUA", nullptr, 0x00FFFF},
    {"WHITE", nullptr, 0xFFFFFF},
    {"FILLNONE", nullptr, 0},
    {"FILLCOLOR", nullptr, 1},
    {"FILLGRADIENT", nullptr, 2},
    {"FILLTEXTURE", nullptr, 3},
    {"BOX", nullptr, 14},
    {"CIRCLE", nullptr, 15},
    {"ELLIPSE", nullptr, 16},
    {"LINE", nullptr, 17},
    {"PLOT", nullptr, 18},
    {"POLYGON", nullptr, 27},
    {"ARC", nullptr, 31},
    {nullptr, nullptr, 0},
};
