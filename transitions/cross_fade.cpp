// CROSSFADE: the new picture mixed into the old one, its weight growing by
// the level step each frame, until the frame that shows it exactly.
#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/raster.h"
#include "transitions/blend_frames.h"

int32_t PlayCrossFade(zvTransitionParams* p) {
  int32_t c = SpeedConstantStep(p->speed, 80, 40, 10);
  if (c == 0) c = p->speed > 0 ? LimitStep(p->speed, 1, 120) : 40;
  const int32_t w = p->width, h = p->height;
  const int32_t bandRows = h < ZV_BLEND_BAND_ROWS ? h : ZV_BLEND_BAND_ROWS;
  zvBitmap* band = AllocScreenBitmap(w, bandRows);
  if (!band) return ZV_ERR_OUT_OF_MEMORY;
  // The old picture's weight: 255 - c, 255 - 2c, ..., then 0.
  for (int32_t e = 255 - c;; e = e - c > 0 ? e - c : 0) {
    if (BeginEffectFrame(p)) break;
    for (int32_t y0 = 0; y0 < h; y0 += bandRows) {
      const int32_t rows = h - y0 < bandRows ? h - y0 : bandRows;
      BlitBitmap(p->newPicture, 0, y0, band, 0, 0, w, rows);
      if (e != 0 && p->oldPicture) MixImage({.destination = band, .source = p->oldPicture, .sy = y0, .width = w,
                                             .height = rows, .level = e});
      const zvPlane mask = PlaneRows(p->newMask, y0, rows);
      BlitToDisplay(p, {.source = band, .dx = p->x, .dy = p->y + y0, .width = w, .height = rows, .sourceWidth = w,
                        .sourceHeight = rows, .mask = p->newMask ? &mask : nullptr});
    }
    EndEffectFrame();
    if (e == 0) break;
  }
  DisposeBitmap(band);
  return 0;
}
