/*
 * Holds the one global draw style and the starting values that ResetDrawStyle copies back over it.
 */
#include "gfx/draw_style.h"

namespace {
const zvDrawStyle kInitialStyle = {FILLNONE, FORM_NORMAL, 2, 0xFF, 0, 0, 0, 2, 0x0093DD, 4, SHDWSOUTHEAST, 0, 1};
}

zvDrawStyle DrawStyle = kInitialStyle;

void ResetDrawStyle() { DrawStyle = kInitialStyle; }
