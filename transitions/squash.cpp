// Scaled whole pictures for the squashing effects, band by band.
#include "transitions/squash.h"

#include <algorithm>

#include "gfx/image_ops.h"

// Pixels per band: a band of rows small enough to stay in the cache between
// its scaling and its copy to the display; a band of columns wide enough that
// its short rows still copy quickly.
enum : int32_t { SQUASH_ROW_BAND_PIXELS = 1 << 16, SQUASH_COLUMN_BAND_PIXELS = 1 << 19 };

int32_t OpenSquashWork(const zvTransitionParams* p, int32_t vertical, zvSquashWork* work) {
  *work = {};
  work->vertical = vertical;
  const int32_t across = vertical ? p->height : p->width;  // the length of one band line
  const int32_t budget = vertical ? SQUASH_COLUMN_BAND_PIXELS : SQUASH_ROW_BAND_PIXELS;
  work->lines = std::clamp(budget / std::max(across, 1), 1, vertical ? p->width : p->height);
  work->band = vertical ? AllocScreenBitmap(work->lines, p->height) : AllocScreenBitmap(p->width, work->lines);
  return work->band ? 0 : 1000;
}

void CloseSquashWork(zvSquashWork* work) {
  DisposeBitmap(work->band);
  *work = {};
}

int32_t ShowScaled(const zvTransitionParams* p, zvSquashWork* work, const zvBitmap* picture, int32_t x, int32_t y,
                   int32_t size) {
  if (picture == nullptr || size < 1) return 0;
  const int32_t W = p->width, H = p->height;
  zvBitmap* band = work->band;
  const int32_t count = work->vertical ? W : H;
  for (int32_t first = 0; first < count; first += work->lines) {
    const int32_t n = std::min(work->lines, count - first);
    int32_t code;
    if (work->vertical) {
      code = ScaleImage(picture, nullptr, nullptr, first, 0, band, n, H, n, size, 0, 0, nullptr, nullptr, nullptr);
      if (code == 0) BlitToDisplay(p, band, 0, 0, x + first, y, n, size, band->Width, band->Height, nullptr, nullptr);
    } else {
      code = ScaleImage(picture, nullptr, nullptr, 0, first, band, W, n, size, n, 0, 0, nullptr, nullptr, nullptr);
      if (code == 0) BlitToDisplay(p, band, 0, 0, x, y + first, size, n, band->Width, band->Height, nullptr, nullptr);
    }
    if (code != 0) return code;
  }
  return 0;
}
