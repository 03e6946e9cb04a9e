// Display drawing shared over the frame workers. When display blits go
// straight to the window's pixels (DisplayBlitsShareable) and the effect's
// picture is large enough to share out (FrameWorkersFor), drawing that
// writes rows of the display no other piece writes runs on the workers, when
// there is enough of it to be worth waking them (a million pixels, narrow
// rectangles counted by the whole cache lines they touch):
//   - one large blit is cut into runs of rows (BlitDisplayRows);
//   - the rectangles of the new picture that a frame draws are gathered and
//     drawn together, a band of display rows at a time (GatherNewRect).
// The gathered rectangles all copy the same pixels of the new picture
// through its mask, so where they overlap their order changes nothing.
// The frame loop, the runner and every other display blit of the effects
// draw them first.
#pragma once

#include <cstdint>

#include "transitions/transition.h"

// Whether drawing of the record's effect to the display is shared out now.
bool ShareDisplayRows(const zvTransitionParams* p);

// BlitRect of a rectangle to the display (flags 0), in runs of rows on the
// frame workers when that is shared out, else at once.
void BlitDisplayRows(const zvTransitionParams* p, const zvDisplayBlit& b);

// The rectangle (sx, sy, w, h) of the new picture, cut to its top-left
// already, to (X + sx, Y + sy): gathered while drawing is shared out, else
// drawn at once.
void GatherNewRect(const zvTransitionParams* p, int32_t sx, int32_t sy, int32_t w, int32_t h);

// Draws the gathered rectangles (nothing when none is gathered).
void DrawGatheredRects();
