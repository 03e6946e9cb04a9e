// How the draw commands see the drawing target: the clip box, the plane a
// selected mask or alpha channel draws into, and the picture step shared by
// every shape (layer, blit, free).
#pragma once

#include <cstdint>

#include "gfx/plotter.h"
#include "gfx/shape.h"

struct VmThread;

// The current target's clip rectangle and shape (the whole target without a
// region); false when there is no target.
bool DrawClipBox(zvPlotClip* clip);
// True when (x, y) lies in the clip box and on a set bit of its shape.
bool InDrawClip(const zvPlotClip* clip, int32_t x, int32_t y);
// Hands a finished picture of a kind to the target: with layers on (and no
// brush, mask or alpha channel selected) it becomes a layer that owns it and
// is shown through a redraw; otherwise it is blitted and freed. 0 or an error.
int32_t PlaceDrawnPicture(int32_t kind, int32_t x, int32_t y, zvShapePicture* picture);
// An error of the drawing with its argument: a drawing module that cannot be
// loaded is named (1025 "Cannot open %s !").
int32_t DrawingError(int32_t code);
// DrawShape: the drawing of Box (general path), Circle, Ellipse, Arc and Polygon.
int32_t DrawShape(zvShape* shape);
