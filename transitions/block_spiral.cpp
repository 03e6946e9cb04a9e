// SPIRAL: twelve bands, one cell of a 7 x 6 grid thick, are swept one after
// another from the outside inwards, starting down the right edge; each frame
// draws one piece of the band that is running.
#include "transitions/transition.h"

namespace {

// One band: a column (pieces cell-wide and h high) or a row (pieces h wide
// and cell-high) at a fixed position, with piece positions from start to end.
struct SpiralBand {
  bool column;
  int64_t fixed, start, end;
};

int32_t SpiralPieceSize(int32_t speed) {
  switch (speed) {
    case ZV_FX_NORMALSPEED: return 10;
    case ZV_FX_FASTSPEED: return 15;
    case ZV_FX_SLOWSPEED: return 5;
    default: return speed > 30 ? 30 : speed > 0 ? speed : 1;
  }
}

}  // namespace

int32_t PlaySpiral(zvTransitionParams* p) {
  const int64_t w = p->width, hgt = p->height;
  const int64_t cw = w / 7 + 1, rh = hgt / 6 + 1;
  const int64_t h = SpiralPieceSize(p->speed);
  const SpiralBand bands[12] = {
      {true, w - cw, 0, hgt - 1},
      {false, hgt - rh, w - cw - h, 0},
      {true, 0, hgt - rh - h, 0},
      {false, 0, cw, w - cw},
      {true, w - 2 * cw, rh, hgt - rh},
      {false, hgt - 2 * rh, w - 2 * cw - h, cw},
      {true, cw, hgt - 2 * rh - h, rh},
      {false, rh, 2 * cw, w - 2 * cw},
      {true, w - 3 * cw, 2 * rh, hgt - 2 * rh},
      {false, 3 * rh, w - 3 * cw - h, 2 * cw},
      {true, 2 * cw, 3 * rh - h, 2 * rh},
      {false, 2 * rh, 3 * cw, w - 3 * cw},
  };
  // Bands listed as moving down or right count up; the others count down.
  static const bool forward[12] = {true, false, false, true, true, false, false, true, true, false, false, true};
  for (int32_t i = 0; i < 12; i++) {
    const SpiralBand& band = bands[i];
    for (int64_t v = band.start;;) {
      if (BeginEffectFrame(p)) return 0;
      if (band.column) DrawNewRect(p, (int32_t)band.fixed, (int32_t)v, (int32_t)cw, (int32_t)h);
      else DrawNewRect(p, (int32_t)v, (int32_t)band.fixed, (int32_t)h, (int32_t)rh);
      EndEffectFrame();
      if (v == band.end) break;
      if (forward[i]) v = v + h < band.end ? v + h : band.end;
      else v = v - h > band.end ? v - h : band.end;
    }
  }
  return 0;
}
