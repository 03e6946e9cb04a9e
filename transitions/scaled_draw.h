// Scaled drawing for the scaling effects. A picture scaled to the display is
// made band by band in a small work bitmap (with its mask or alpha channel)
// and copied to the display band by band, and only the part that can be
// seen is scaled. It samples as ScaleImage does without smoothing:
// destination column j shows source column floor(j * ex / 65536), ex =
// trunc(source width * 65536 / width), rows likewise, and mask bits and alpha
// bytes are sampled with the pixels.
#pragma once

#include <cstdint>

#include "transitions/transition.h"

// The work memory of one effect: a band of rows with a mask and an alpha
// band when the new picture has them, and per column of a band its source
// column.
struct zvScaler {
  zvBitmap* band;
  zvPlane* bandMask;
  zvPlane* bandAlpha;
  int32_t* columns;
};

// Work memory for scaled pictures up to the given width on the record's
// display (with mask and alpha bands when the record's new picture has a
// mask or an alpha channel), made before the first frame. 0 or 1000.
int32_t OpenScaler(const zvTransitionParams* p, int32_t width, zvScaler* scaler);
void CloseScaler(zvScaler* scaler);

// A scaler held for as long as the guard lives (openCode: what OpenScaler
// returned), closed on every way out of the scope.
struct zvOwnedScaler : zvScaler {
  int32_t openCode;
  zvOwnedScaler(const zvTransitionParams* p, int32_t width) : zvScaler{}, openCode(OpenScaler(p, width, this)) {}
  ~zvOwnedScaler() { CloseScaler(this); }
  zvOwnedScaler(const zvOwnedScaler&) = delete;
  zvOwnedScaler& operator=(const zvOwnedScaler&) = delete;
};

// A scaled drawing: the source rectangle (sx, sy, sw x sh, cut to the
// source bitmap) scaled to dw x dh and drawn on the display at (x, y),
// through the source's mask (which wins) or alpha channel when one is given.
struct zvScaledDraw {
  const zvBitmap* source = nullptr;
  const zvPlane* mask = nullptr;
  const zvPlane* alpha = nullptr;
  int32_t sx = 0, sy = 0, sw = 0, sh = 0, dw = 0, dh = 0;
  int32_t x = 0, y = 0;
};
// Draws it; a size below 1 draws nothing. 0 or an error.
int32_t DrawScaled(const zvTransitionParams* p, zvScaler* scaler, const zvScaledDraw& d);
