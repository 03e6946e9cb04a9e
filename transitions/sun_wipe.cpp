// SUN: an ellipse grows from the centre until the new picture shows in all
// four corners.
#include <algorithm>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "transitions/shape_mask.h"

// A full ellipse: one point per degree and the first again.
enum : int32_t { SUN_POINTS = 361 };

// W and H must each be at least 1, since this reads the bits of columns 0 and W - 1 in the mask's
// first and last rows.
static bool CornersSet(const zvPlane* mask, int32_t W, int32_t H) {
  const uint8_t* top = mask->Planes[0];
  const uint8_t* bottom = top + (size_t)(H - 1) * (size_t)mask->BytesPerRow;
  return MaskBit(top, 0) && MaskBit(top, W - 1) && MaskBit(bottom, 0) && MaskBit(bottom, W - 1);
}

int32_t PlaySun(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const int32_t g = ShapeGrowth(p);
  zvShapeWork work;
  if (OpenShapeWork(p, SUN_POINTS, &work) != 0) return ZV_ERR_OUT_OF_MEMORY;
  zvPoint ellipse[SUN_POINTS + 2];
  for (int32_t n = g + 10;; n += g) {
    if (BeginEffectFrame(p)) break;
    int32_t ew, eh;
    if (W < H) {
      eh = n;
      ew = std::max(3, (int32_t)((double)n * W / H + 1.0));
    } else {
      ew = n;
      eh = std::max(3, (int32_t)((double)n * H / W + 1.0));
    }
    // Odd sizes give a whole half-size: ew = 50 becomes 51 with ew / 2 = 25, and on W = 200 the
    // ellipse is offset by ox = 74.
    ew |= 1;
    eh |= 1;
    const int32_t count = ComputeEllipsePoints(ellipse, ew / 2, eh / 2, 0, 360);
    const int32_t ox = (W - ew) / 2, oy = (H - eh) / 2;
    for (int32_t i = 0; i < count; i++) {
      ellipse[i].x += ox;
      ellipse[i].y += oy;
    }
    FillShape(&work, p, ellipse, count);
    ShowThroughMask(p, &work, 0, 0, W, H);
    EndEffectFrame();
    // The size has no upper bound, so the loop ends only when all four corners are set, or on a
    // quit.
    if (CornersSet(work.mask, W, H)) break;
  }
  CloseShapeWork(&work);
  return 0;
}
