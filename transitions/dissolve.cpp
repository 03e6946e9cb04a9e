// DISSOLVE: the new picture appears pixel by pixel in random order, each
// pixel at a random level of its own; the last frame draws it whole.
//
// The levels come from a fast generator seeded by the runtime's rand(), so
// that a seeded run repeats its pattern: millions of rand() calls would
// cost several frames' time before the first frame.
#include <cstdlib>
#include <cstring>

#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"

// A random threshold 0..254 for every pixel.
static void FillThresholds(uint8_t* thresholds, size_t count) {
  uint64_t state = (uint64_t)(uint32_t)std::rand() << 32 | (uint32_t)std::rand();
  for (size_t k = 0; k < count; k += 2) {
    // splitmix64: two 32-bit draws per step, each scaled to 0..254.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    thresholds[k] = (uint8_t)(((z & 0xFFFFFFFFu) * 255) >> 32);
    if (k + 1 < count) thresholds[k + 1] = (uint8_t)(((z >> 32) * 255) >> 32);
  }
}

int32_t PlayDissolve(zvTransitionParams* p) {
  int32_t a = SpeedConstantStep(p->speed, 8, 4, 2);
  if (a == 0) a = LimitStep(p->speed, 1, 8);
  const int32_t w = p->width, h = p->height;
  const size_t pixels = (size_t)w * (size_t)h;
  const int32_t bandRows = h < ZV_BLEND_BAND_ROWS ? h : ZV_BLEND_BAND_ROWS;
  zvBitmap* work = AllocScreenBitmap(w, bandRows);
  zvPlane* reveal = AllocMaskPlane(p->newPicture, w, h, 1);
  uint8_t* thresholds = (uint8_t*)malloc(pixels);
  uint8_t* done = (uint8_t*)calloc(pixels, 1);
  int32_t result = 0;
  if (!work || !reveal || !thresholds || !done) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    FillThresholds(thresholds, pixels);
    zvRevealJob job{};
    if (p->newMask) {
      job.sourceMask = p->newMask->Planes[0];
      job.sourceMaskBytesPerRow = p->newMask->BytesPerRow;
    }
    job.revealMask = reveal->Planes[0];
    job.revealMaskBytesPerRow = reveal->BytesPerRow;
    job.width = w;
    job.height = h;
    job.thresholds = thresholds;
    job.done = done;
    const zvBitmap* old = p->oldPicture ? p->oldPicture : p->newPicture;
    for (int32_t level = a;; level += a) {
      if (BeginEffectFrame(p)) break;
      if (level > 256 - a) {
        DrawNewRect(p, 0, 0, w, h);
        EndEffectFrame();
        break;
      }
      job.level = level;
      RevealByThreshold(&job);
      // The old picture with the revealed pixels over it, a band of rows at a time.
      for (int32_t y0 = 0; y0 < h; y0 += bandRows) {
        const int32_t rows = h - y0 < bandRows ? h - y0 : bandRows;
        BlitBitmap(old, 0, y0, work, 0, 0, w, rows);
        BlitMask(p->newPicture, 0, y0, work, 0, 0, w, rows, reveal);
        BlitToDisplay(p, work, 0, 0, p->x, p->y + y0, w, rows, w, rows, nullptr, nullptr);
      }
      EndEffectFrame();
    }
  }
  DisposeBitmap(work);
  FreeMaskPlane(reveal);
  free(thresholds);
  free(done);
  return result;
}
