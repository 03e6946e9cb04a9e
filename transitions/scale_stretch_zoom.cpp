// STRETCH and ZOOM (ids 55..69): the new picture, with its mask and alpha
// channel, is scaled to a growing size and drawn anchored at a side, a
// corner or the centre of its area until it has its full size; with the
// reverse flag it shrinks to nothing over the old display.
#include <algorithm>

#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "objects/blit_rect.h"
#include "transitions/scaled_draw.h"

namespace {

struct ScaledRect {
  int32_t x, y, w, h;  // relative to the picture's area
};

// The step runs along the width for the horizontal stretches and for zooms
// of pictures at least as wide as high, else along the height.
bool StepsAlongWidth(int32_t effect, int32_t w, int32_t h) {
  return effect == 55 || effect == 56 || effect == 60 || (effect >= 61 && w >= h);
}

// The picture's rectangle for the running size n.
ScaledRect RectForSize(int32_t effect, int32_t W, int32_t H, int32_t n) {
  ScaledRect r = {0, 0, W, H};
  switch (effect) {
    case 55: r.w = n; break;
    case 56: r.w = n; r.x = W - n; break;
    case 57: r.h = n; break;
    case 58: r.h = n; r.y = H - n; break;
    case 59: r.h = n; r.y = (H - n) / 2; break;
    case 60: r.w = n; r.x = (W - n) / 2; break;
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
        case 61: r.x = cx; r.y = cy; break;  // ZOOMCENTER
        case 62: r.x = cx; r.y = 0; break;   // ZOOMNORTH
        case 63: r.x = ex; r.y = 0; break;   // ZOOMNORTHEAST
        case 64: r.x = ex; r.y = cy; break;  // ZOOMEAST
        case 65: r.x = ex; r.y = ey; break;  // ZOOMSOUTHEAST
        case 66: r.x = cx; r.y = ey; break;  // ZOOMSOUTH
        case 67: r.x = 0; r.y = ey; break;   // ZOOMSOUTHWEST
        case 68: r.x = 0; r.y = cy; break;   // ZOOMWEST
        default: break;                      // ZOOMNORTHWEST
      }
      break;
    }
  }
  return r;
}

// The new picture scaled to the rectangle's size and drawn into the work
// bitmap at (wx, wy) with its mask and alpha channel, over what the work
// bitmap holds there.
int32_t CompositeScaled(const zvTransitionParams* p, const ScaledRect& r, zvBitmap* work, int32_t wx, int32_t wy) {
  if (r.w == p->width && r.h == p->height) {
    BlitRect(p->newPicture, 0, 0, work, wx, wy, r.w, r.h, r.w, r.h, work->Width, work->Height,
             BLIT_NOCLIP | BLIT_NOSPRITES, p->newMask, p->newAlpha);
    return 0;
  }
  zvBitmap* scaled = nullptr;
  zvPlane* mask = nullptr;
  zvPlane* alpha = nullptr;
  int32_t result = ScaleImage(p->newPicture, p->newMask, p->newAlpha, 0, 0, nullptr, p->width, p->height, r.w, r.h,
                              0, 0, &scaled, &mask, &alpha);
  if (result != 0) return result;
  BlitRect(scaled, 0, 0, work, wx, wy, r.w, r.h, r.w, r.h, work->Width, work->Height, BLIT_NOCLIP | BLIT_NOSPRITES,
           mask, alpha);
  DisposeBitmap(scaled);
  FreeMaskPlane(mask);
  FreePlane(alpha);
  return 0;
}

// The old display of the rectangle (relative to the area) into the work
// bitmap at (wx, wy).
void CopyOldDisplay(const zvTransitionParams* p, const ScaledRect& r, zvBitmap* work, int32_t wx, int32_t wy) {
  const zvBitmap* old = p->oldPicture;
  if (!old) return;
  CopyBitmapClipped(old, p->x + r.x, p->y + r.y, work, wx, wy, r.w, r.h, old->Width, old->Height, work->Width,
                    work->Height);
}

// One growing frame: the picture at its scaled size; where it is
// transparent the old display shows.
int32_t DrawGrowing(const zvTransitionParams* p, const ScaledRect& r, zvBitmap* work) {
  if (r.w < 1 || r.h < 1) return 0;
  const int32_t x = p->x + r.x, y = p->y + r.y;
  if (!p->newMask && !p->newAlpha) {
    if (r.w == p->width && r.h == p->height) {
      BlitToDisplay(p, p->newPicture, 0, 0, x, y, r.w, r.h, r.w, r.h, nullptr, nullptr);
      return 0;
    }
    return DrawScaled(p, p->newPicture, 0, 0, p->width, p->height, r.w, r.h, x, y, work);
  }
  CopyOldDisplay(p, r, work, 0, 0);
  int32_t result = CompositeScaled(p, r, work, 0, 0);
  if (result == 0) BlitToDisplay(p, work, 0, 0, x, y, r.w, r.h, work->Width, work->Height, nullptr, nullptr);
  return result;
}

// One shrinking frame: the old display where the previous frame's picture
// was, the picture at its new size over it (none when shown is false), and
// that rectangle to the display. Only the previous rectangle changes: the
// new one lies inside it.
int32_t DrawShrinking(const zvTransitionParams* p, const ScaledRect& previous, const ScaledRect& r, bool shown,
                      zvBitmap* work) {
  CopyOldDisplay(p, previous, work, previous.x, previous.y);
  if (shown && r.w >= 1 && r.h >= 1) {
    int32_t result;
    if (!p->newMask && !p->newAlpha) {
      int32_t vw, vh;
      VisibleExtent(p, p->x + r.x, p->y + r.y, r.w, r.h, &vw, &vh);
      result = vw > 0 ? ScaleIntoWork(p->newPicture, 0, 0, p->width, p->height, r.w, r.h, work, r.x, r.y, vw, vh) : 0;
    } else {
      result = CompositeScaled(p, r, work, r.x, r.y);
    }
    if (result != 0) return result;
  }
  BlitToDisplay(p, work, previous.x, previous.y, p->x + previous.x, p->y + previous.y, previous.w, previous.h,
                work->Width, work->Height, nullptr, nullptr);
  return 0;
}

}  // namespace

int32_t PlayStretchZoom(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const int32_t extent = StepsAlongWidth(p->effect, W, H) ? W : H;
  const int32_t l = SpeedToStep(p->speed, extent, 30, 10, 80);
  zvBitmap* work = AllocScreenBitmap(W, H);
  if (!work) return 1000;
  int32_t result = 0;
  ScaledRect previous = {0, 0, W, H};
  for (int64_t k = 1;; k++) {
    if (BeginEffectFrame(p)) break;
    bool last;
    ScaledRect r;
    if (!p->reverse) {
      const int64_t n = k * l;
      last = n > extent;
      r = last ? ScaledRect{0, 0, W, H} : RectForSize(p->effect, W, H, (int32_t)n);
      result = DrawGrowing(p, r, work);
    } else {
      const int64_t n = (int64_t)extent - k * l;
      last = n < 0;
      r = last ? ScaledRect{0, 0, 0, 0} : RectForSize(p->effect, W, H, (int32_t)n);
      result = DrawShrinking(p, previous, r, !last, work);
      previous = r;
    }
    if (result != 0) break;
    EndEffectFrame();
    if (last) break;
  }
  DisposeBitmap(work);
  return result;
}
