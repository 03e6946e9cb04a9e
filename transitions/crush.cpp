// CRUSHLEFT, CRUSHRIGHT, CRUSHTOP, CRUSHBOTTOM: the new picture grows from one
// side and squeezes the old one against the other.
#include "transitions/squash.h"

enum : int32_t { CRUSHLEFT = 120, CRUSHRIGHT = 121, CRUSHTOP = 122, CRUSHBOTTOM = 123 };

int32_t PlayCrush(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height;
  const bool across = p->effect == CRUSHLEFT || p->effect == CRUSHRIGHT;
  const int32_t extent = across ? W : H;
  const int64_t s = SpeedToStep(p->speed, extent, 60, 120, 30);
  zvBitmap* work = OpenSquashWork(p);
  if (work == nullptr) return 1000;
  int32_t code = 0;
  for (int64_t n = s;; n += s) {
    if (BeginEffectFrame(p)) break;
    if (n > extent) {
      BlitToDisplay(p, p->newPicture, 0, 0, 0, 0, W, H, W, H, nullptr, nullptr);
      EndEffectFrame();
      break;
    }
    const int32_t k = (int32_t)n, rest = extent - k;
    switch (p->effect) {
      case CRUSHLEFT:
        if ((code = ShowScaled(p, work, p->newPicture, 0, 0, k, H)) == 0)
          code = ShowScaled(p, work, p->oldPicture, k, 0, rest, H);
        break;
      case CRUSHRIGHT:
        if ((code = ShowScaled(p, work, p->newPicture, rest, 0, k, H)) == 0)
          code = ShowScaled(p, work, p->oldPicture, 0, 0, rest, H);
        break;
      case CRUSHTOP:
        if ((code = ShowScaled(p, work, p->newPicture, 0, 0, W, k)) == 0)
          code = ShowScaled(p, work, p->oldPicture, 0, k, W, rest);
        break;
      default:
        if ((code = ShowScaled(p, work, p->newPicture, 0, rest, W, k)) == 0)
          code = ShowScaled(p, work, p->oldPicture, 0, 0, W, rest);
        break;
    }
    if (code != 0) break;
    EndEffectFrame();
  }
  DisposeBitmap(work);
  return code;
}
