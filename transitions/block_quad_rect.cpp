// QUADRECT: a rectangle grows, centred, in two diagonally opposite quadrants
// at a time: first top-left and bottom-right, then top-right and
// bottom-left; each frame draws the strips between the previous rectangle
// and the new one.
#include "transitions/block_pattern.h"

namespace {

// The strips between the previous centred rectangle (pw x ph) and the
// current one (qw x qh) in the quadrant whose top-left corner is (ox, oy).
void DrawRing(const zvTransitionParams* p, int32_t ox, int32_t oy, int32_t w2, int32_t h2, int32_t pw, int32_t ph,
              int32_t qw, int32_t qh) {
  const int32_t cx = ox + (w2 - qw) / 2, cy = oy + (h2 - qh) / 2;
  const int32_t px = ox + (w2 - pw) / 2;
  const int32_t sw = (qw - pw) / 2 + 1, sh = (qh - ph) / 2 + 1;
  DrawNewRect(p, cx, cy, sw, qh);
  DrawNewRect(p, cx + qw - sw, cy, sw, qh);
  DrawNewRect(p, px, cy, pw, sh);
  DrawNewRect(p, px, cy + qh - sh, pw, sh);
}

}  // namespace

int32_t PlayQuadRect(zvTransitionParams* p) {
  const int32_t W = p->width, H = p->height, W2 = W / 2, H2 = H / 2;
  const int32_t s = LimitedBlockStep(p->speed, W > H ? W : H, 120, 240, 60);
  // The second quadrant of a pass lies this far to the side and below.
  const int32_t across = W2 + (W & 1), down = H2 + (H & 1);
  // Quadrant corners of the two passes: top-left with bottom-right, then
  // top-right with the one across to its left.
  const int32_t corners[2][4] = {{0, 0, across, down}, {W2, 0, W2 - across, down}};
  int32_t pass = 0, pw = 0, ph = 0;
  for (int64_t n = s;;) {
    if (BeginEffectFrame(p)) return 0;
    for (;;) {
      int32_t qw, qh;
      GrowingRect(W, H, (int32_t)n, &qw, &qh);
      const bool full = qw >= W2;
      if (full) {
        qw = W2;
        qh = H2;
      }
      const int32_t* c = corners[pass];
      DrawRing(p, c[0], c[1], W2, H2, pw, ph, qw, qh);
      DrawRing(p, c[2], c[3], W2, H2, pw, ph, qw, qh);
      pw = qw;
      ph = qh;
      n += s;
      if (!full) break;
      if (pass == 1) {
        DrawNewRect(p, 0, 0, W, H);
        EndEffectFrame();
        return 0;
      }
      // The second pass starts in the same frame.
      pass = 1;
      n = s;
      pw = ph = 0;
    }
    EndEffectFrame();
  }
}
