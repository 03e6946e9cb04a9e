// PUSH on whole background pictures (drawn at (0, 0)): the new picture comes
// in from one edge and pushes the old one out through the opposite edge.
#include "transitions/transition.h"

int32_t PlayPush(zvTransitionParams* p) {
  const zvBitmap* nw = p->newPicture;
  const zvBitmap* old = p->oldPicture;
  const int32_t W = p->width, H = p->height;
  const bool columns = p->effect == ZV_FX_PUSHLEFT || p->effect == ZV_FX_PUSHRIGHT;
  const int32_t n = columns ? W : H;
  if (n < 1) return 0;
  const int32_t s = SpeedToStep(p->speed, n, 40, 10, 100);
  for (int64_t kk = s;; kk += s) {
    const bool last = kk >= n;
    const int32_t k = last ? n : (int32_t)kk;
    if (BeginEffectFrame(p)) return 0;
    switch (p->effect) {
      case ZV_FX_PUSHLEFT:  // from the left
        BlitToDisplay(p, nw, W - k, 0, 0, 0, k, H, W, H, nullptr, nullptr);
        if (old != nullptr) BlitToDisplay(p, old, 0, 0, k, 0, W - k, H, W, H, nullptr, nullptr);
        break;
      case ZV_FX_PUSHRIGHT:  // from the right
        BlitToDisplay(p, nw, 0, 0, W - k, 0, k, H, W, H, nullptr, nullptr);
        if (old != nullptr) BlitToDisplay(p, old, 0, 0, -k, 0, W, H, W, H, nullptr, nullptr);
        break;
      case ZV_FX_PUSHTOP:  // from the top
        BlitToDisplay(p, nw, 0, H - k, 0, 0, W, k, W, H, nullptr, nullptr);
        if (old != nullptr) BlitToDisplay(p, old, 0, 0, 0, k, W, H - k, W, H, nullptr, nullptr);
        break;
      default:  // 81, from the bottom
        BlitToDisplay(p, nw, 0, 0, 0, H - k, W, k, W, H, nullptr, nullptr);
        if (old != nullptr) BlitToDisplay(p, old, 0, 0, 0, -k, W, H, W, H, nullptr, nullptr);
        break;
    }
    EndEffectFrame();
    if (last) return 0;
  }
}
