// CROSSFADE: the new picture mixed into the old one, its weight growing by
// the level step each frame, until the frame that shows it exactly.
#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "transitions/blend_frames.h"

int32_t PlayCrossFade(zvTransitionParams* p) {
  int32_t c = SpeedConstantStep(p->speed, 80, 40, 10);
  if (c == 0) c = p->speed > 0 ? LimitStep(p->speed, 1, 120) : 40;
  const int32_t w = p->width, h = p->height;
  zvBitmap* work = AllocScreenBitmap(w, h);
  if (!work) return ZV_ERR_OUT_OF_MEMORY;
  // The old picture's weight: 255 - c, 255 - 2c, ..., then 0.
  for (int32_t e = 255 - c;; e = e - c > 0 ? e - c : 0) {
    if (BeginEffectFrame(p)) break;
    BlitBitmap(p->newPicture, 0, 0, work, 0, 0, w, h);
    if (e != 0 && p->oldPicture) MixImage(work, p->oldPicture, nullptr, 0, 0, 0, 0, w, h, e, nullptr, 0, 0);
    BlitToDisplay(p, work, 0, 0, p->x, p->y, w, h, w, h, p->newMask, nullptr);
    EndEffectFrame();
    if (e == 0) break;
  }
  DisposeBitmap(work);
  return 0;
}
