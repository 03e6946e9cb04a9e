// FADE and BLEND: a picture tinted toward a colour step by step, then the
// new picture coming back out of the colour. FADE tints the old picture
// inside the new object's outline, BLEND the new picture itself.
#include <cstdlib>

#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "transitions/blend_frames.h"

int32_t PlayFade(zvTransitionParams* p) {
  int32_t d = SpeedConstantStep(p->speed, 80, 40, 10);
  if (d == 0) d = p->speed > 0 ? LimitStep(p->speed, 1, 255) : 40;
  const uint32_t colour = p->param == ZV_FX_RANDOMPARAMETER ? (uint32_t)std::rand() & 0xFFFFFF
                                                            : (uint32_t)p->param & 0xFFFFFF;
  const int32_t w = p->width, h = p->height;
  const bool undo = p->kind == 10;
  // Without a mask or alpha channel the tinted picture covers the
  // background whole: it is shown as it is.
  const bool layered = p->newMask || p->newAlpha;
  zvBitmap* tinted = AllocScreenBitmap(w, h);
  zvBitmap* view = layered ? AllocScreenBitmap(w, h) : nullptr;
  if (!tinted || (layered && !view)) {
    DisposeBitmap(tinted);
    DisposeBitmap(view);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  const zvBitmap* old = p->oldPicture ? p->oldPicture : p->newPicture;
  const zvBitmap* source = p->effect == 117 && !undo ? p->newPicture : old;
  const zvBitmap* background = old;
  int32_t level = d > 255 ? 255 : d;
  bool rising = true;
  for (;;) {
    if (BeginEffectFrame(p)) break;
    BlitBitmap(source, 0, 0, tinted, 0, 0, w, h);
    if (level > 0) TintImage(tinted, 0, 0, w, h, colour, level);
    if (layered) {
      BlitBitmap(background, 0, 0, view, 0, 0, w, h);
      DrawIntoWork(p, tinted, view, 0, 0, w, h, p->newMask, p->newAlpha);
    }
    ShowWork(p, layered ? view : tinted);
    EndEffectFrame();
    if (rising) {
      if (level < 255) {
        level = level + d < 255 ? level + d : 255;
        continue;
      }
      // Out of the colour comes the new picture (over itself for an undo:
      // what the display shows once the object is gone).
      rising = false;
      source = p->newPicture;
      if (undo) background = p->newPicture;
      level = 255 - d > 0 ? 255 - d : 0;
    } else {
      if (level == 0) break;
      level = level - d > 0 ? level - d : 0;
    }
  }
  DisposeBitmap(tinted);
  DisposeBitmap(view);
  return 0;
}
