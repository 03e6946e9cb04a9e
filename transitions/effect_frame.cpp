// What every effect routine shares: the step rule, the clipped copy, and the
// frame loop (event pump first, then drawing, then the frame wait).
#include "transitions/transition.h"

#include <algorithm>

#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "player/event_pump.h"
#include "transitions/display_rows.h"
#include "platform/display/frame_pacing.h"
#include "vm/state.h"

// The three named speeds divide the extent by their own divisor, and a zero divisor gives 1. Any
// other speed is taken as the step itself, and a speed of 0 or less gives 1. The final clamp keeps
// the step at 1 or more even when the division truncates to 0. For example, extent 480 at divisor
// 60 gives 8, while extent 30 at divisor 60 gives 0 and so becomes 1.
int32_t SpeedToStep(int32_t speed, int32_t extent, int32_t normalDivisor, int32_t fastDivisor,
                    int32_t slowDivisor) {
  int32_t step;
  switch (speed) {
    case ZV_FX_NORMALSPEED: step = normalDivisor != 0 ? extent / normalDivisor : 1; break;
    case ZV_FX_FASTSPEED: step = fastDivisor != 0 ? extent / fastDivisor : 1; break;
    case ZV_FX_SLOWSPEED: step = slowDivisor != 0 ? extent / slowDivisor : 1; break;
    default: step = speed > 0 ? speed : 1; break;
  }
  return step > 0 ? step : 1;
}

void CopyBitmapClipped(const zvBitmap* src, zvBitmap* dst, const zvBlitArea& area) {
  // Working in 64 bits keeps sums such as sx + width from overflowing int32 before the clipping
  // has narrowed them.
  int64_t sx = area.sx, sy = area.sy, dx = area.dx, dy = area.dy, w = area.width, h = area.height;
  // A negative source origin trims the same amount from the width and moves the destination on by
  // it. For example, sx -3, width 10 and dx 5 become sx 0, width 7 and dx 8.
  if (sx < 0) {
    w += sx;
    if (w < 0) return;
    dx -= sx;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    if (h < 0) return;
    dy -= sy;
    sy = 0;
  }
  // Here no early return is needed when the width goes negative: the check below width 1 catches
  // it.
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  // With both origins now 0 or more, the copy is cut to what remains inside each bitmap from that
  // origin.
  w = std::min(w, (int64_t)area.sourceWidth - sx);
  h = std::min(h, (int64_t)area.sourceHeight - sy);
  w = std::min(w, (int64_t)area.destWidth - dx);
  h = std::min(h, (int64_t)area.destHeight - dy);
  if (w < 1 || h < 1) return;
  BlitBitmap(src, (int32_t)sx, (int32_t)sy, dst, (int32_t)dx, (int32_t)dy, (int32_t)w, (int32_t)h);
}

// Call this at the top of every frame. It flushes the rectangles gathered by the last frame, pumps
// events, and returns 1 once the engine's quit flag is set so that the loop can stop.
int32_t BeginEffectFrame(const zvTransitionParams* p) {
  DrawGatheredRects();
  PumpEvents(p->thread, nullptr);
  return vmEngine.QuitFlag ? 1 : 0;
}

// This flushes the rectangles this frame gathered before the frame pacing wait, so the frame is on
// screen while waiting.
void EndEffectFrame() {
  DrawGatheredRects();
  WaitFrame();
}

void DrawNewRect(const zvTransitionParams* p, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  // A rectangle that starts left of or above the picture draws its part inside.
  if (sx < 0) {
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    sy = 0;
  }
  // Trimming can leave nothing. For example, sx -20 with width 15 gives width -5, and nothing is
  // gathered.
  if (w <= 0 || h <= 0) return;
  GatherNewRect(p, sx, sy, w, h);
}

void BlitToDisplay(const zvTransitionParams* p, const zvDisplayBlit& b) { BlitDisplayRows(p, b); }
