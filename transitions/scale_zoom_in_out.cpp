// ZOOMIN and ZOOMOUT (ids 118, 119): a centred rectangle shrinks from the
// whole picture while the old picture is shown, then grows back while the
// new one is shown. ZOOMIN scales the picture into the rectangle and fills
// the ring around it with a colour; ZOOMOUT magnifies the rectangle's part
// of the picture to the whole area.
#include <algorithm>

#include "base/error_codes.h"
#include "gfx/raster.h"
#include "transitions/block_pattern.h"
#include "transitions/scaled_draw.h"

namespace {

struct ZoomRect {
  int32_t x, y, w, h;
};

// The centred rectangle for the running size n along the longer side.
ZoomRect CentredRect(int32_t W, int32_t H, int32_t n) {
  ZoomRect r;
  if (W < H) {
    r.h = n;
    r.w = ProportionalSide(W, H, n);
  } else {
    r.w = n;
    r.h = ProportionalSide(H, W, n);
  }
  r.x = (int32_t)(((int64_t)W - r.w) / 2);
  r.y = (int32_t)(((int64_t)H - r.h) / 2);
  return r;
}

int32_t DrawZoomed(const zvTransitionParams* p, const zvBitmap* picture, const ZoomRect& r, bool zoomIn,
                   zvScaler* scaler) {
  if (!picture || r.w < 1 || r.h < 1) return 0;
  if (zoomIn) return DrawScaled(p, scaler, {.source = picture, .sw = p->width, .sh = p->height, .dw = r.w,
                                            .dh = r.h, .x = r.x, .y = r.y});
  return DrawScaled(p, scaler, {.source = picture, .sx = r.x, .sy = r.y, .sw = r.w, .sh = r.h, .dw = p->width,
                                .dh = p->height});
}

// The ring between the previous rectangle and the current one, each side
// reaching one pixel into the current rectangle. The fills stay inside the
// previous rectangle (a rectangle that has shrunk below one pixel would
// otherwise send them out of the picture).
void FillRing(const zvTransitionParams* p, const ZoomRect& pr, const ZoomRect& r, uint32_t colour) {
  const int64_t left = (int64_t)r.x - pr.x + 1, top = (int64_t)r.y - pr.y + 1;
  const int64_t right = (int64_t)pr.x + pr.w - r.x - r.w + 1, bottom = (int64_t)pr.y + pr.h - r.y - r.h + 1;
  auto fill = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
    const int64_t x0 = std::max<int64_t>(x, pr.x), y0 = std::max<int64_t>(y, pr.y);
    const int64_t x1 = std::min<int64_t>(x + w, (int64_t)pr.x + pr.w), y1 = std::min<int64_t>(y + h, (int64_t)pr.y + pr.h);
    if (x1 <= x0 || y1 <= y0) return;
    FillRectRGB(p->destination, (int32_t)x0, (int32_t)y0, (int32_t)(x1 - x0), (int32_t)(y1 - y0), colour);
  };
  fill(pr.x, pr.y, left, pr.h);
  fill(pr.x, pr.y, pr.w, top);
  fill((int64_t)r.x + r.w - 1, pr.y, right, pr.h);
  fill(pr.x, (int64_t)r.y + r.h - 1, pr.w, bottom);
}

}  // namespace

int32_t PlayZoomInOut(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height, L = W > H ? W : H;
  const int32_t s = SpeedToStep(p->speed, L, 60, 120, 30);
  const bool zoomIn = p->effect == ZV_FX_ZOOMIN;
  const uint32_t colour = p->param == ZV_FX_RANDOMPARAMETER ? 0 : (uint32_t)p->param & 0xFFFFFF;
  zvOwnedScaler scaler(p, W);
  if (scaler.openCode != 0) return ZV_ERR_OUT_OF_MEMORY;
  int32_t result = 0;
  ZoomRect previous = {0, 0, W, H};
  int64_t n = L;
  // Shrinking over the old picture; the smallest size already shows the new
  // one, and is shown again as the first size of the growing.
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    n -= s;
    const ZoomRect r = CentredRect(W, H, (int32_t)(n < INT32_MIN ? INT32_MIN : n));
    const bool smallest = W < H ? r.h <= H / 8 : r.w <= W / 8;
    result = DrawZoomed(p, smallest ? p->newPicture : p->oldPicture, r, zoomIn, &scaler);
    if (result != 0) return result;
    if (zoomIn) FillRing(p, previous, r, colour);
    previous = r;
    EndEffectFrame();
    if (smallest) break;
  }
  for (;; n += s) {
    if (BeginEffectFrame(p)) return 0;
    if (n >= L) {
      BlitToDisplay(p, {.source = p->newPicture, .width = W, .height = H, .sourceWidth = W, .sourceHeight = H});
      EndEffectFrame();
      return 0;
    }
    result = DrawZoomed(p, p->newPicture, CentredRect(W, H, (int32_t)(n < INT32_MIN ? INT32_MIN : n)), zoomIn, &scaler);
    if (result != 0) return result;
    EndEffectFrame();
  }
}
