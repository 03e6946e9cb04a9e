// STAR: a five-pointed star grows from the centre and shows the new picture.
#include <algorithm>

#include "base/error_codes.h"
#include "transitions/shape_mask.h"

// The star's eleven points (the last repeating the first) in its box.
static void StarPoints(zvPoint* s, int32_t bx, int32_t by, int32_t bw, int32_t bh) {
  // The points run from the left arm's end at 0.375 of the height, through the top tip at the
  // centre column, to the feet on the box's last row and the notch between them at three quarters
  // of the height. rx - 1 keeps the right arm's end inside the box. For bw = 100, s[1] and s[3]
  // lie at bx + 40 and bx + 60.
  const int32_t rx = bx + bw;
  const int32_t arms = by + (int32_t)(0.375 * bh);
  s[0] = {bx, arms};
  s[1] = {bx + (int32_t)(0.4 * bw), arms};
  s[2] = {bx + bw / 2, by};
  s[3] = {rx - (int32_t)(0.4 * bw), arms};
  s[4] = {rx - 1, arms};
  s[5] = {rx - (int32_t)(0.3 * bw), by + (int32_t)(0.6 * bh)};
  s[6] = {rx - bw / 5, by + bh - 1};
  s[7] = {bx + bw / 2, by + bh - bh / 4};
  s[8] = {bx + bw / 5, by + bh - 1};
  s[9] = {bx + (int32_t)(0.3 * bw), by + (int32_t)(0.6 * bh)};
  s[10] = s[0];
}

int32_t PlayStar(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const int32_t g = ShapeGrowth(p);
  zvShapeWork work;
  if (OpenShapeWork(p, 11, &work) != 0) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t n = g + 10;; n += g) {
    if (BeginEffectFrame(p)) break;
    int32_t bw, bh;
    if (W < H) {
      bh = n;
      bw = std::max(1, (int32_t)((double)W / H * n + 1.0));
    } else {
      bw = n;
      bh = std::max(1, (int32_t)((double)H / W * n + 1.0));
    }
    // Once the box is more than four times the area's width, the whole new picture is drawn as the
    // final frame instead of the star.
    if (bw / 4 > W) {
      BlitToDisplay(p, {.source = p->newPicture, .dx = p->x, .dy = p->y, .width = W, .height = H, .sourceWidth = W,
                        .sourceHeight = H});
      EndEffectFrame();
      break;
    }
    // bx and by turn negative once the box outgrows the area, so the shown rectangle is clamped to
    // the area.
    const int32_t bx = (W - bw) / 2, by = (H - bh) / 2;
    zvPoint star[11];
    StarPoints(star, bx, by, bw, bh);
    FillShape(&work, p, star, 11);
    ShowThroughMask(p, &work, std::max(bx, 0), std::max(by, 0), std::min(bw, W), std::min(bh, H));
    EndEffectFrame();
  }
  CloseShapeWork(&work);
  return 0;
}
