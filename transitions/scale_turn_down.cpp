// TURNDOWN (ids 128..131): the new picture turns over like a page in two
// halves. First the near half of the new picture unfolds over the near half
// of the old one, which is squeezed away; then the far half of the new
// picture unfolds from the middle.
#include "base/error_codes.h"
#include "transitions/scaled_draw.h"

namespace {

// Draws band [from, from + size) of the picture's rows (columns for the
// horizontal ids) scaled to `to` rows (columns) at row (column) at.
int32_t DrawBand(const zvTransitionParams* p, const zvBitmap* picture, bool rows, int32_t from, int32_t size,
                 int32_t to, int32_t at, zvScaler* scaler) {
  if (!picture || size < 1 || to < 1) return 0;
  if (rows) return DrawScaled(p, scaler, {.source = picture, .sy = from, .sw = p->width, .sh = size,
                                          .dw = p->width, .dh = to, .y = at});
  return DrawScaled(p, scaler, {.source = picture, .sx = from, .sw = size, .sh = p->height, .dw = to,
                                .dh = p->height, .x = at});
}

}  // namespace

int32_t PlayTurnDown(zvTransitionParams* p) {
  const bool rows = p->effect == ZV_FX_TURNDOWNTOP || p->effect == ZV_FX_TURNDOWNBOTTOM;
  // The top (left) half is turned first for 128 (130), the bottom (right)
  // half for 129 (131).
  const bool fromStart = p->effect == ZV_FX_TURNDOWNTOP || p->effect == ZV_FX_TURNDOWNLEFT;
  const int32_t extent = rows ? p->height : p->width;
  const int32_t s = SpeedToStep(p->speed, extent, 60, 120, 30);
  const int32_t half = extent / 2, farHalf = half + (extent & 1);
  zvOwnedScaler scaler(p, p->width);
  if (scaler.openCode != 0) return ZV_ERR_OUT_OF_MEMORY;
  int32_t result = 0;
  for (int64_t l = s;; l += s) {
    if (BeginEffectFrame(p)) return 0;
    const bool last = l >= half;
    const int32_t n = last ? half : (int32_t)l;
    if (fromStart) {
      result = DrawBand(p, p->newPicture, rows, 0, half, n, 0, &scaler);
      if (result == 0 && !last) result = DrawBand(p, p->oldPicture, rows, 0, half, half - n, n, &scaler);
    } else {
      result = DrawBand(p, p->newPicture, rows, half, half, n, extent - n, &scaler);
      if (result == 0 && !last) result = DrawBand(p, p->oldPicture, rows, half, half, half - n, half, &scaler);
    }
    if (result != 0) return result;
    EndEffectFrame();
    if (last) break;
  }
  for (int64_t l = s;; l += s) {
    if (BeginEffectFrame(p)) return 0;
    const bool last = l > farHalf;
    const int32_t n = last ? farHalf : (int32_t)l;
    if (fromStart) result = DrawBand(p, p->newPicture, rows, half, farHalf, n, half, &scaler);
    else result = DrawBand(p, p->newPicture, rows, 0, farHalf, n, farHalf - n, &scaler);
    if (result != 0) return result;
    if (last) BlitToDisplay(p, {.source = p->newPicture, .width = p->width, .height = p->height,
                                .sourceWidth = p->width, .sourceHeight = p->height});
    EndEffectFrame();
    if (last) break;
  }
  return 0;
}
