// CRUSHLEFT, CRUSHRIGHT, CRUSHTOP, CRUSHBOTTOM: the new picture grows from one
// side and squeezes the old one against the other.
#include "base/error_codes.h"
#include "transitions/squash.h"

int32_t PlayCrush(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const bool across = p->effect == ZV_FX_CRUSHLEFT || p->effect == ZV_FX_CRUSHRIGHT;
  const int32_t extent = across ? W : H;
  const int64_t s = SpeedToStep(p->speed, extent, 60, 120, 30);
  zvOwnedSquashWork work(p, !across);
  if (work.openCode != 0) return ZV_ERR_OUT_OF_MEMORY;
  int32_t code = 0;
  for (int64_t n = s;; n += s) {
    if (BeginEffectFrame(p)) break;
    // Reaching the extent counts as passing it: the frame at the full
    // extent would show the new picture whole anyway.
    if (n >= extent) {
      BlitToDisplay(p, {.source = p->newPicture, .width = W, .height = H, .sourceWidth = W, .sourceHeight = H});
      EndEffectFrame();
      break;
    }
    const int32_t k = (int32_t)n, rest = extent - k;
    // The new picture at the near side, the old one in the rest (nothing
    // of it once the rest is 0).
    const bool nearFirst = p->effect == ZV_FX_CRUSHLEFT || p->effect == ZV_FX_CRUSHTOP;
    const int32_t newAt = nearFirst ? 0 : rest, oldAt = nearFirst ? k : 0;
    if (across) {
      if ((code = ShowScaled(p, &work, p->newPicture, newAt, 0, k)) == 0)
        code = ShowScaled(p, &work, p->oldPicture, oldAt, 0, rest);
    } else {
      if ((code = ShowScaled(p, &work, p->newPicture, 0, newAt, k)) == 0)
        code = ShowScaled(p, &work, p->oldPicture, 0, oldAt, rest);
    }
    if (code != 0) break;
    EndEffectFrame();
  }
  return code;
}
