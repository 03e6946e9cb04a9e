// The width constants of the system library (#LONG, #SHORT and #WORD,
// #BYTE), which BinStr and the math library's rotations and casts take.
#pragma once

enum zvValueWidth { ZV_WIDTH_LONG = 1, ZV_WIDTH_SHORT = 6, ZV_WIDTH_BYTE = 7 };
