// VFLIPCOIN, VLOWFLIPCOIN, HFLIPCOIN, HLOWFLIPCOIN: the old picture flips flat
// like a coin, the new one flips open; the uncovered sides take the fill
// colour (the effect parameter).
#include "base/error_codes.h"
#include "gfx/raster.h"
#include "transitions/squash.h"

namespace {

struct Rect {
  int32_t x, y, w, h;
};

// Where the picture flipped to the size lies.
Rect CoinRect(int32_t effect, int32_t W, int32_t H, int32_t size) {
  switch (effect) {
    case ZV_FX_VFLIPCOIN: return {0, (H - size) / 2, W, size};
    case ZV_FX_VLOWFLIPCOIN: return {0, H - size, W, size};
    case ZV_FX_HFLIPCOIN: return {(W - size) / 2, 0, size, H};
    default: return {W - size, 0, size, H};
  }
}

// Fills the strips the picture left since the previous rectangle.
void FillUncovered(const zvTransitionParams* p, const Rect& prev, const Rect& cur, uint32_t colour) {
  zvBitmap* d = p->destination;
  switch (p->effect) {
    case ZV_FX_VFLIPCOIN:
      FillRectRGB(d, prev.x, prev.y, prev.w, cur.y - prev.y + 1, colour);
      FillRectRGB(d, prev.x, cur.y + cur.h - 1, prev.w, prev.y + prev.h - cur.y - cur.h + 1, colour);
      break;
    case ZV_FX_VLOWFLIPCOIN: FillRectRGB(d, 0, prev.y, prev.w, prev.h - cur.h, colour); break;
    case ZV_FX_HFLIPCOIN:
      FillRectRGB(d, prev.x, prev.y, cur.x - prev.x + 1, prev.h, colour);
      FillRectRGB(d, cur.x + cur.w - 1, prev.y, prev.x + prev.w - cur.x - cur.w + 1, prev.h, colour);
      break;
    default: FillRectRGB(d, prev.x, 0, prev.w - cur.w, prev.h, colour); break;
  }
}

}  // namespace

int32_t PlayFlipCoin(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const bool vertical = p->effect == ZV_FX_VFLIPCOIN || p->effect == ZV_FX_VLOWFLIPCOIN;
  const int32_t extent = vertical ? H : W;
  const int64_t s = SpeedToStep(p->speed, extent, 60, 120, 30);
  const uint32_t colour = p->param == -1 ? 0 : (uint32_t)p->param & 0xFFFFFF;
  zvOwnedSquashWork work(p, vertical);
  if (work.openCode != 0) return ZV_ERR_OUT_OF_MEMORY;
  // The old picture flips flat: down to one row (or column).
  Rect prev = {0, 0, W, H};
  int64_t r = extent;
  for (bool flat = false; !flat;) {
    if (BeginEffectFrame(p)) return 0;
    r -= s;
    flat = r <= 0;
    const Rect cur = CoinRect(p->effect, W, H, flat ? 1 : (int32_t)r);
    FillUncovered(p, prev, cur, colour);
    const int32_t code = ShowScaled(p, &work, p->oldPicture, cur.x, cur.y, flat ? 1 : (int32_t)r);
    if (code != 0) return code;
    prev = cur;
    EndEffectFrame();
  }
  // The new picture flips open.
  for (;;) {
    if (BeginEffectFrame(p)) return 0;
    r += s;
    // Reaching the extent counts as passing it: the frame at the full
    // extent would show the new picture whole anyway.
    if (r >= extent) {
      BlitToDisplay(p, {.source = p->newPicture, .width = W, .height = H, .sourceWidth = W, .sourceHeight = H});
      EndEffectFrame();
      return 0;
    }
    const Rect cur = CoinRect(p->effect, W, H, (int32_t)r);
    const int32_t code = ShowScaled(p, &work, p->newPicture, cur.x, cur.y, (int32_t)r);
    if (code != 0) return code;
    EndEffectFrame();
  }
}
