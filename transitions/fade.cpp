// FADE and BLEND: a picture tinted toward a colour step by step, then the
// new picture coming back out of the colour. FADE tints the old picture
// inside the new object's outline, BLEND the new picture itself.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "objects/blit_rect.h"
#include "transitions/blend_frames.h"

namespace {

struct FadeBands {
  zvBitmap* tinted;  // the source, tinted
  zvBitmap* view;    // the background with the tinted source over it
};

// One frame, band by band: the source tinted by the level, laid over the
// background through the new picture's mask and alpha, and shown.
void DrawFadeFrame(const zvTransitionParams* p, const FadeBands* b, const zvBitmap* source,
                   const zvBitmap* background, uint32_t colour, int32_t level) {
  const int32_t w = p->width, h = p->height, bandRows = b->tinted->Height;
  const bool layered = p->newMask || p->newAlpha;
  for (int32_t y0 = 0; y0 < h; y0 += bandRows) {
    const int32_t rows = h - y0 < bandRows ? h - y0 : bandRows;
    BlitBitmap(source, 0, y0, b->tinted, 0, 0, w, rows);
    if (level > 0) TintImage(b->tinted, 0, 0, w, rows, colour, level);
    // Without a mask or alpha channel the tinted source covers the
    // background whole: it is shown as it is.
    const zvBitmap* shown = b->tinted;
    if (layered) {
      const zvPlane mask = PlaneRows(p->newMask, y0, rows), alpha = PlaneRows(p->newAlpha, y0, rows);
      BlitBitmap(background, 0, y0, b->view, 0, 0, w, rows);
      BlitRect({.source = b->tinted, .destination = b->view, .area = {.width = w, .height = rows, .sourceWidth = w,
                .sourceHeight = rows, .destWidth = w, .destHeight = rows}, .flags = BLIT_NOCLIP | BLIT_NOSPRITES,
                .mask = p->newMask ? &mask : nullptr, .alpha = p->newAlpha ? &alpha : nullptr});
      shown = b->view;
    }
    BlitToDisplay(p, {.source = shown, .dx = p->x, .dy = p->y + y0, .width = w, .height = rows, .sourceWidth = w,
                      .sourceHeight = rows});
  }
}

}  // namespace

int32_t PlayFade(zvTransitionParams* p) {
  int32_t d = SpeedConstantStep(p->speed, 80, 40, 10);
  if (d == 0) d = p->speed > 0 ? LimitStep(p->speed, 1, 255) : 40;
  const uint32_t colour = p->param == ZV_FX_RANDOMPARAMETER ? (uint32_t)std::rand() & 0xFFFFFF
                                                            : (uint32_t)p->param & 0xFFFFFF;
  const int32_t w = p->width, h = p->height;
  const bool undo = p->kind == 10;
  const int32_t bandRows = h < ZV_BLEND_BAND_ROWS ? h : ZV_BLEND_BAND_ROWS;
  const bool layered = p->newMask || p->newAlpha;
  zvOwnedBitmap tinted(AllocScreenBitmap(w, bandRows));
  zvOwnedBitmap view(layered ? AllocScreenBitmap(w, bandRows) : nullptr);
  if (!tinted || (layered && !view)) return ZV_ERR_OUT_OF_MEMORY;
  const FadeBands bands{tinted.get(), view.get()};
  const zvBitmap* old = p->oldPicture ? p->oldPicture : p->newPicture;
  const zvBitmap* source = p->effect == ZV_FX_BLEND && !undo ? p->newPicture : old;
  const zvBitmap* background = old;
  int32_t level = d > 255 ? 255 : d;
  bool rising = true;
  for (;;) {
    if (BeginEffectFrame(p)) break;
    DrawFadeFrame(p, &bands, source, background, colour, level);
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
  return 0;
}
