// STRETCH and ZOOM (ids 55..69): the new picture, with its mask and alpha
// channel, is scaled to a growing size and drawn anchored at a side, a
// corner or the centre of its area until it has its full size; with the
// reverse flag it shrinks to nothing over the old display.
#include <algorithm>

#include "base/error_codes.h"
#include "transitions/scaled_draw.h"

namespace {

struct ScaledRect {
  int32_t x, y, w, h;  // relative to the picture's area
};

// The step runs along the width for the horizontal stretches and for zooms
// of pictures at least as wide as high, else along the height.
bool StepsAlongWidth(int32_t effect, int32_t w, int32_t h) {
  return effect == ZV_FX_STRETCHLEFT || effect == ZV_FX_STRETCHRIGHT || effect == ZV_FX_VSTRETCHCENTER ||
         (effect >= ZV_FX_ZOOMCENTER && w >= h);
}

// The picture's rectangle for the running size n.
ScaledRect RectForSize(int32_t effect, int32_t W, int32_t H, int32_t n) {
  ScaledRect r = {0, 0, W, H};
  switch (effect) {
    case ZV_FX_STRETCHLEFT: r.w = n; break;
    case ZV_FX_STRETCHRIGHT: r.w = n; r.x = W - n; break;
    case ZV_FX_STRETCHTOP: r.h = n; break;
    case ZV_FX_STRETCHBOTTOM: r.h = n; r.y = H - n; break;
    case ZV_FX_HSTRETCHCENTER: r.h = n; r.y = (H - n) / 2; break;
    case ZV_FX_VSTRETCHCENTER: r.w = n; r.x = (W - n) / 2; break;
    default: {
      if (W >= H) {
        r.w = n;
        r.h = std::max((int32_t)((double)H / (double)W * (double)n), 1);
      } else {
        r.h = n;
        r.w = std::max((int32_t)((double)W / (double)H * (double)n), 1);
      }
      const int32_t cx = (W - r.w) / 2, cy = (H - r.h) / 2, ex = W - r.w, ey = H - r.h;
      switch (effect) {
        case ZV_FX_ZOOMCENTER: r.x = cx; r.y = cy; break;
        case ZV_FX_ZOOMNORTH: r.x = cx; r.y = 0; break;
        case ZV_FX_ZOOMNORTHEAST: r.x = ex; r.y = 0; break;
        case ZV_FX_ZOOMEAST: r.x = ex; r.y = cy; break;
        case ZV_FX_ZOOMSOUTHEAST: r.x = ex; r.y = ey; break;
        case ZV_FX_ZOOMSOUTH: r.x = cx; r.y = ey; break;
        case ZV_FX_ZOOMSOUTHWEST: r.x = 0; r.y = ey; break;
        case ZV_FX_ZOOMWEST: r.x = 0; r.y = cy; break;
        default: break;                      // ZOOMNORTHWEST
      }
      break;
    }
  }
  return r;
}

// The old display of the rectangle (relative to the area) back on the
// display, from the snapshot.
void RestoreOldDisplay(const zvTransitionParams* p, const ScaledRect& r) {
  const zvBitmap* old = p->oldPicture;
  int64_t x = (int64_t)p->x + r.x, y = (int64_t)p->y + r.y, w = r.w, h = r.h;
  if (!old) return;
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (w < 1 || h < 1 || x >= old->Width || y >= old->Height) return;
  BlitToDisplay(p, {.source = old, .sx = (int32_t)x, .sy = (int32_t)y, .dx = (int32_t)x, .dy = (int32_t)y,
                    .width = (int32_t)w, .height = (int32_t)h, .sourceWidth = old->Width,
                    .sourceHeight = old->Height});
}

// The new picture at the rectangle's size on the display, through its mask
// or alpha channel over what the display shows there.
int32_t DrawPicture(const zvTransitionParams* p, zvScaler* scaler, const ScaledRect& r) {
  if (r.w < 1 || r.h < 1) return 0;
  const int32_t x = p->x + r.x, y = p->y + r.y;
  if (r.w == p->width && r.h == p->height) {
    BlitToDisplay(p, {.source = p->newPicture, .dx = x, .dy = y, .width = r.w, .height = r.h, .sourceWidth = r.w,
                      .sourceHeight = r.h, .mask = p->newMask, .alpha = p->newAlpha});
    return 0;
  }
  return DrawScaled(p, scaler, {.source = p->newPicture, .mask = p->newMask, .alpha = p->newAlpha, .sw = p->width,
                                .sh = p->height, .dw = r.w, .dh = r.h, .x = x, .y = y});
}

}  // namespace

int32_t PlayStretchZoom(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const int32_t extent = StepsAlongWidth(p->effect, W, H) ? W : H;
  const int32_t l = SpeedToStep(p->speed, extent, 30, 10, 80);
  const bool masked = p->newMask || p->newAlpha;
  zvOwnedScaler scaler(p, W);
  if (scaler.openCode != 0) return ZV_ERR_OUT_OF_MEMORY;
  int32_t result = 0;
  // Where the picture was shown in the frame before: all of the area at
  // first when it shrinks (the object is on the display), none when it grows.
  ScaledRect previous = p->reverse ? ScaledRect{0, 0, W, H} : ScaledRect{0, 0, 0, 0};
  for (int64_t k = 1;; k++) {
    if (BeginEffectFrame(p)) break;
    bool last;
    ScaledRect r;
    if (!p->reverse) {
      const int64_t n = k * l;
      last = n > extent;
      r = last ? ScaledRect{0, 0, W, H} : RectForSize(p->effect, W, H, (int32_t)n);
    } else {
      const int64_t n = (int64_t)extent - k * l;
      last = n < 0;
      r = last ? ScaledRect{0, 0, 0, 0} : RectForSize(p->effect, W, H, (int32_t)n);
    }
    // The old display comes back where the picture no longer covers it, or
    // shows through where it is transparent. Each rectangle lies inside the
    // larger one before or after it, so only the larger one changes.
    if (p->reverse) RestoreOldDisplay(p, previous);
    else if (masked) RestoreOldDisplay(p, r);
    result = DrawPicture(p, &scaler, r);
    previous = r;
    if (result != 0) break;
    EndEffectFrame();
    if (last) break;
  }
  return result;
}
