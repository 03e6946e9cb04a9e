// PUSH on whole background pictures (drawn at (0, 0)): the new picture comes
// in from one edge and pushes the old one out through the opposite edge.
#include "transitions/transition.h"

// Each frame draws k lines of the new picture from its entering edge, and the old picture shifted
// k lines the other way. k grows by the step until it reaches the extent n. For n = 100 and s =
// 40, the frames use k = 40, 80 and 100; the last is clamped to n so the new picture covers the
// whole area.
int32_t PlayPush(zvTransitionParams* p) {
  const zvBitmap* nw = p->newPicture;
  const zvBitmap* old = p->oldPicture;
  const int32_t W = p->width, H = p->height;
  const bool columns = p->effect == ZV_FX_PUSHLEFT || p->effect == ZV_FX_PUSHRIGHT;
  const int32_t n = columns ? W : H;
  if (n < 1) return 0;
  const int32_t s = SpeedToStep(p->speed, n, 40, 10, 100);
  // kk is 64-bit, so adding the step near the top of the int32 range cannot wrap before the
  // last-frame test.
  for (int64_t kk = s;; kk += s) {
    const bool last = kk >= n;
    const int32_t k = last ? n : (int32_t)kk;
    if (BeginEffectFrame(p)) return 0;
    switch (p->effect) {
      case ZV_FX_PUSHLEFT:  // from the left
        BlitToDisplay(p, {.source = nw, .sx = W - k, .width = k, .height = H, .sourceWidth = W,
                          .sourceHeight = H});
        // Without a snapshot, only the new picture's lines are drawn and the rest of the display
        // stays as it is.
        if (old != nullptr) BlitToDisplay(p, {.source = old, .dx = k, .width = W - k, .height = H,
                                              .sourceWidth = W, .sourceHeight = H});
        break;
      case ZV_FX_PUSHRIGHT:  // from the right
        BlitToDisplay(p, {.source = nw, .dx = W - k, .width = k, .height = H, .sourceWidth = W,
                          .sourceHeight = H});
        // The old picture is drawn at full width, shifted left by k, so it ends at column W - k,
        // where the new picture begins.
        if (old != nullptr) BlitToDisplay(p, {.source = old, .dx = -k, .width = W, .height = H, .sourceWidth = W,
                                              .sourceHeight = H});
        break;
      case ZV_FX_PUSHTOP:  // from the top
        BlitToDisplay(p, {.source = nw, .sy = H - k, .width = W, .height = k, .sourceWidth = W,
                          .sourceHeight = H});
        if (old != nullptr) BlitToDisplay(p, {.source = old, .dy = k, .width = W, .height = H - k,
                                              .sourceWidth = W, .sourceHeight = H});
        break;
      default:  // 81, from the bottom
        BlitToDisplay(p, {.source = nw, .dy = H - k, .width = W, .height = k, .sourceWidth = W,
                          .sourceHeight = H});
        if (old != nullptr) BlitToDisplay(p, {.source = old, .dy = -k, .width = W, .height = H, .sourceWidth = W,
                                              .sourceHeight = H});
        break;
    }
    EndEffectFrame();
    if (last) return 0;
  }
}
