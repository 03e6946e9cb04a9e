// DISSOLVE: the new picture appears pixel by pixel in random order, each
// pixel at a random level of its own; the last frame draws it whole.
//
// The levels come from a fast generator seeded by the runtime's rand(), so
// that a seeded run repeats its pattern: millions of rand() calls would
// cost several frames' time before the first frame. The generator's n-th
// draw is a function of n, so the levels are made in rows on the frame
// workers. Each frame reveals and builds a band of rows at a time, the
// bands of a round on the frame workers, each band shown once it is built.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/large_pages.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/band_rounds.h"
#include "transitions/blend_frames.h"
#include "transitions/frame_workers.h"
#include "transitions/slot_bands.h"

namespace {

const uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// Random thresholds 0..254 for the pixels from `from` (even) up to `to`:
// splitmix64 gives two 32-bit draws per step, each scaled to 0..254; step n
// (from 0) has the state seed + (n + 1) * golden.
void FillThresholds(uint8_t* thresholds, uint64_t seed, size_t from, size_t to) {
  uint64_t state = seed + (uint64_t)(from / 2) * kGolden;
  for (size_t k = from; k < to; k += 2) {
    uint64_t z = (state += kGolden);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    thresholds[k] = (uint8_t)(((z & 0xFFFFFFFFu) * 255) >> 32);
    if (k + 1 < to) thresholds[k + 1] = (uint8_t)(((z >> 32) * 255) >> 32);
  }
}

struct ThresholdFill {
  uint8_t* thresholds;
  uint8_t* done;  // cleared with the thresholds, so that its pages are first touched on the workers too
  uint64_t seed;
  size_t count, piece;  // piece: an even number of pixels
};

void FillPiece(void* context, int32_t k) {
  const ThresholdFill* f = (const ThresholdFill*)context;
  const size_t from = (size_t)k * f->piece, to = from + f->piece < f->count ? from + f->piece : f->count;
  FillThresholds(f->thresholds, f->seed, from, to);
  memset(f->done + from, 0, to - from);
}

struct Dissolve {
  const zvTransitionParams* p;
  const zvBitmap* old;
  zvRevealJob job;
  zvPlane* reveal;
  int32_t slots;
  zvBitmap* bands[kMostSlots];
  zvSlotBands block;
};

// Reveals rows y0 .. y0 + rows - 1 at the job's level and builds them: the
// old picture with the revealed pixels over it.
void BuildDissolveBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  Dissolve* d = (Dissolve*)context;
  zvRevealJob job = d->job;
  const size_t first = (size_t)y0 * (size_t)job.width;
  job.thresholds += first;
  job.done += first;
  job.revealMask += (size_t)y0 * (size_t)job.revealMaskBytesPerRow;
  if (job.sourceMask) job.sourceMask += (size_t)y0 * (size_t)job.sourceMaskBytesPerRow;
  job.height = rows;
  RevealByThreshold(&job);
  const int32_t w = d->p->width;
  BlitBitmap(d->old, 0, y0, d->bands[slot], 0, 0, w, rows);
  BlitMask(d->p->newPicture, 0, y0, d->bands[slot], 0, 0, w, rows, d->reveal);
}

void ShowDissolveBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  Dissolve* d = (Dissolve*)context;
  const zvTransitionParams* p = d->p;
  BlitToDisplay(p, {.source = d->bands[slot], .dx = p->x, .dy = p->y + y0, .width = p->width, .height = rows,
                    .sourceWidth = p->width, .sourceHeight = rows});
}

}  // namespace

int32_t PlayDissolve(zvTransitionParams* p) {
  int32_t a = SpeedConstantStep(p->speed, 8, 4, 2);
  if (a == 0) a = LimitStep(p->speed, 1, 8);
  const int32_t w = p->width, h = p->height;
  const size_t pixels = (size_t)w * (size_t)h;
  const int32_t bandRows = h < ZV_BLEND_BAND_ROWS ? h : ZV_BLEND_BAND_ROWS;
  Dissolve d{};
  d.p = p;
  d.slots = BandSlots(kMostSlots, w, h);
  const bool bands = AllocSlotBands(&d.block, w, bandRows, d.slots, d.bands) == 0;
  d.reveal = AllocMaskPlane(p->newPicture, w, h, 1);
  uint8_t* thresholds = (uint8_t*)AllocLargeBlock(pixels);
  uint8_t* done = (uint8_t*)AllocLargeBlock(pixels);
  int32_t result = 0;
  if (!bands || !d.reveal || !thresholds || !done) {
    result = ZV_ERR_OUT_OF_MEMORY;
  } else {
    const uint64_t seed = (uint64_t)(uint32_t)std::rand() << 32 | (uint32_t)std::rand();
    // Pieces of an even number of pixels, a few per thread.
    ThresholdFill fill{thresholds, done, seed, pixels, ((pixels / 64) + 1) & ~(size_t)1};
    if (fill.piece < 65536) fill.piece = 65536;
    RunOnWorkers(d.slots > 1 ? FrameWorkers() : nullptr, (int32_t)((pixels + fill.piece - 1) / fill.piece),
                 FillPiece, &fill);
    zvRevealJob& job = d.job;
    if (p->newMask) {
      job.sourceMask = p->newMask->Planes[0];
      job.sourceMaskBytesPerRow = p->newMask->BytesPerRow;
    }
    job.revealMask = d.reveal->Planes[0];
    job.revealMaskBytesPerRow = d.reveal->BytesPerRow;
    job.width = w;
    job.height = h;
    job.thresholds = thresholds;
    job.done = done;
    d.old = p->oldPicture ? p->oldPicture : p->newPicture;
    for (int32_t level = a;; level += a) {
      if (BeginEffectFrame(p)) break;
      if (level > 256 - a) {
        DrawNewRect(p, 0, 0, w, h);
        EndEffectFrame();
        break;
      }
      job.level = level;
      // The old picture with the revealed pixels over it, a band of rows at a time.
      const zvBandRounds rounds = {&d, h, bandRows, d.slots, BuildDissolveBand, ShowDissolveBand};
      RunBandRounds(&rounds);
      EndEffectFrame();
    }
  }
  FreeSlotBands(&d.block, d.slots, d.bands);
  FreeMaskPlane(d.reveal);
  FreeLargeBlock(thresholds, pixels);
  FreeLargeBlock(done, pixels);
  return result;
}
