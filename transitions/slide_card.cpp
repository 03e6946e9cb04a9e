// CARD on whole background pictures (drawn at (0, 0)): the new picture folds
// over the old one like a card, k growing to half the height and back to 0.
#include <algorithm>

#include "transitions/transition.h"

// Rows from..from+count-1 of a picture to display row `at`.
static void Rows(zvTransitionParams* p, const zvBitmap* picture, int32_t from, int32_t count, int32_t at) {
  if (picture == nullptr || count <= 0 || from < 0) return;
  BlitToDisplay(p, {.source = picture, .sy = from, .dy = at, .width = p->width, .height = count,
                    .sourceWidth = p->width, .sourceHeight = p->height});
}

int32_t PlayCard(zvTransitionParams* p) {
  const zvBitmap* nw = p->newPicture;
  const zvBitmap* old = p->oldPicture;
  const int32_t H = p->height;
  if (p->width < 1 || H < 1) return 0;
  const int32_t s = std::clamp(SpeedToStep(p->speed, std::max(p->width, H), 60, 120, 30), 1, 30);
  const int32_t hh = H / 2;
  const bool top = p->effect != ZV_FX_CARDBOTTOM;
  int32_t k = 0;
  for (int phase = 1; phase <= 2;) {
    k = phase == 1 ? std::min(k + s, hh) : std::max(k - s, 0);
    const bool phaseEnds = k == (phase == 1 ? hh : 0);
    if (BeginEffectFrame(p)) return 0;
    if (top && phase == 1) {
      Rows(p, nw, k, k, 0);
      Rows(p, old, 0, H - k, k);
    } else if (top) {
      Rows(p, nw, k, H - k, 0);
      Rows(p, old, H - 2 * k, k, H - k);
    } else if (phase == 1) {
      Rows(p, old, k, H - k, 0);
      Rows(p, nw, H - 2 * k, k, H - k);
    } else {
      Rows(p, old, k, k, 0);
      Rows(p, nw, 0, H - k, k);
    }
    EndEffectFrame();
    if (phaseEnds) phase++;
  }
  return 0;
}
