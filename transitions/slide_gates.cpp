// The GATES effects on whole background pictures (drawn at (0, 0)): the old
// picture splits in two halves that move apart while the new one shows from
// the middle (open), or the new picture's halves close over the display from
// both edges (close). H gates split rows, V gates columns.
#include <algorithm>

#include "transitions/transition.h"

namespace {

// One rectangle of a picture to the display, lines from..from+count-1 of the
// gate's axis, with that line at position `at`.
void Lines(zvTransitionParams* p, const zvBitmap* picture, bool columns, int32_t from, int32_t count, int32_t at) {
  if (from < 0) {
    count += from;
    at -= from;
    from = 0;
  }
  if (count <= 0 || picture == nullptr) return;
  if (columns)
    BlitToDisplay(p, {.source = picture, .sx = from, .dx = at, .width = count, .height = p->height,
                      .sourceWidth = p->width, .sourceHeight = p->height});
  else
    BlitToDisplay(p, {.source = picture, .sy = from, .dy = at, .width = p->width, .height = count,
                      .sourceWidth = p->width, .sourceHeight = p->height});
}

int32_t OpenGate(zvTransitionParams* p, bool columns) {
  const int32_t n = columns ? p->width : p->height;
  if (n < 1) return 0;
  // A step past the extent draws what the extent draws.
  const int32_t s = std::min(SpeedToStep(p->speed, n, 80, 30, 200), n);
  const int32_t hh = n / 2;
  // With an odd extent the middle line belongs to the lower half; the lower
  // band reaches up to it so that the new picture is whole at the end.
  const int32_t odd = n - 2 * hh;
  int64_t b = (int64_t)n + s - hh, a = (int64_t)hh - s;
  for (;;) {
    b = std::min<int64_t>(b, n);
    bool last = b == n && a <= 0;
    a = std::max<int64_t>(a, 0);
    if (BeginEffectFrame(p)) return 0;
    Lines(p, p->oldPicture, columns, 0, hh, (int32_t)(a - hh));
    Lines(p, p->newPicture, columns, (int32_t)a, s, (int32_t)a);
    Lines(p, p->newPicture, columns, (int32_t)(b - s - odd), s + odd, (int32_t)(b - s - odd));
    Lines(p, p->oldPicture, columns, hh, n - hh, (int32_t)b);
    EndEffectFrame();
    if (last) return 0;
    b += s;
    a -= s;
  }
}

int32_t CloseGate(zvTransitionParams* p, bool columns) {
  const int32_t n = columns ? p->width : p->height;
  if (n < 1) return 0;
  // A step past the extent draws what the extent draws.
  const int32_t s = std::min(SpeedToStep(p->speed, n, 80, 30, 200), n);
  const int32_t hh = n / 2;
  int64_t e = s, g = (int64_t)n - s;
  for (;;) {
    e = std::min<int64_t>(e, hh);
    g = std::max<int64_t>(g, n - hh);
    bool last = e == hh && g == n - hh;
    if (BeginEffectFrame(p)) return 0;
    if (last) {
      Lines(p, p->newPicture, columns, 0, n, 0);
    } else {
      Lines(p, p->newPicture, columns, 0, hh, (int32_t)(e - hh));
      Lines(p, p->newPicture, columns, hh, n - hh, (int32_t)g);
    }
    EndEffectFrame();
    if (last) return 0;
    e += s;
    g -= s;
  }
}

}  // namespace

int32_t PlayHOpenGate(zvTransitionParams* p) { return OpenGate(p, false); }
int32_t PlayVOpenGate(zvTransitionParams* p) { return OpenGate(p, true); }
int32_t PlayHCloseGate(zvTransitionParams* p) { return CloseGate(p, false); }
int32_t PlayVCloseGate(zvTransitionParams* p) { return CloseGate(p, true); }
