// PIXELZOOM1 and PIXELZOOM2: the picture in ever smaller blocks until it is
// sharp. PIXELZOOM2 first breaks the old picture into ever larger blocks.
// Reversed, the object breaks up into blocks and the old picture comes back.
//
// Each frame is built and shown in bands of whole block rows, in band
// bitmaps that stay in the cache; on a large picture the bands of a round
// are built on the frame workers, each in a work set of its own.
#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "objects/blit_rect.h"
#include "transitions/band_rounds.h"
#include "transitions/blend_frames.h"

namespace {

// Bands hold whole rows of blocks: up to 50 rows for blocks of 25.
enum : int32_t { kZoomBandRows = 50 };

struct ZoomWork {
  zvBitmap* sharp;     // S: a band of the pixelated picture
  zvBitmap* composed;  // P: S over the old picture (pictures with a mask or alpha)
  zvPlane* mask;       // Ms
  zvPlane* alpha;      // As
};

void FreeZoomWork(ZoomWork* z) {
  DisposeBitmap(z->sharp);
  DisposeBitmap(z->composed);
  FreeMaskPlane(z->mask);
  FreePlane(z->alpha);
}

// Rows y0 .. y0 + rows - 1 of the source (with its mask and alpha, or none)
// in blocks of the size into the band S; y0 is a multiple of the size.
void Pixelate(const zvTransitionParams* p, ZoomWork* z, zvBitmap* source, const zvPlane* mask,
              const zvPlane* alpha, int32_t y0, int32_t rows, int32_t block) {
  zvLockedPixels s(source), d(z->sharp);
  if (!s.lockHandle || !d.lockHandle) return;
  if (s.format != d.format || s.width < p->width || s.height < p->height) return;
  zvPixelateJob job{};
  SetPixelView(&job, &s, mask, alpha, 0, y0, &d, z->mask, z->alpha);
  job.width = p->width;
  job.height = rows;
  job.blockSize = block;
  switch (s.bytesPerPixel) {
    case 3: PixelateBlocks24(&job); break;
    case 4: PixelateBlocks32(&job); break;
    case 2: PixelateBlocks16(&job); break;
    default: break;
  }
}

// One frame: its blocks, its source and the work sets of the bands.
struct ZoomFrame {
  const zvTransitionParams* p;
  ZoomWork* works;
  zvBitmap* old;
  zvBitmap* source;
  bool fromOld, layered;
  int32_t block;  // 1: the source itself
};

// Band y0 .. y0 + rows - 1 in the slot's work set: the blocks, laid over the
// old picture when the object has a mask or alpha.
void BuildZoomBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  const ZoomFrame* f = (const ZoomFrame*)context;
  const zvTransitionParams* p = f->p;
  ZoomWork* z = &f->works[slot];
  const int32_t w = p->width, h = p->height;
  if (f->block > 1)
    Pixelate(p, z, f->source, f->fromOld ? nullptr : p->newMask, f->fromOld ? nullptr : p->newAlpha, y0, rows,
             f->block);
  if (!f->layered) return;
  const int32_t flags = BLIT_NOCLIP | BLIT_NOSPRITES;
  BlitBitmap(f->old, 0, y0, z->composed, 0, 0, w, rows);
  if (f->block <= 1) {
    // The planes are read at the source's rows.
    BlitRect({.source = p->newPicture, .destination = z->composed, .area = {.sy = y0, .width = w, .height = rows,
              .sourceWidth = w, .sourceHeight = h, .destWidth = w, .destHeight = rows}, .flags = flags,
              .mask = p->newMask, .alpha = p->newAlpha});
  } else {
    BlitRect({.source = z->sharp, .destination = z->composed, .area = {.width = w, .height = rows,
              .sourceWidth = w, .sourceHeight = rows, .destWidth = w, .destHeight = rows}, .flags = flags,
              .mask = z->mask, .alpha = z->alpha});
  }
}

void ShowZoomBand(void* context, int32_t slot, int32_t y0, int32_t rows) {
  const ZoomFrame* f = (const ZoomFrame*)context;
  const zvTransitionParams* p = f->p;
  const ZoomWork* z = &f->works[slot];
  const int32_t w = p->width, h = p->height;
  if (f->layered)
    BlitToDisplay(p, {.source = z->composed, .dx = p->x, .dy = p->y + y0, .width = w, .height = rows,
                      .sourceWidth = w, .sourceHeight = rows});
  else if (f->block <= 1)
    // Without a mask or alpha the band covers the object's rows whole.
    BlitToDisplay(p, {.source = f->source, .sy = y0, .dx = p->x, .dy = p->y + y0, .width = w, .height = rows,
                      .sourceWidth = w, .sourceHeight = h});
  else
    BlitToDisplay(p, {.source = z->sharp, .dx = p->x, .dy = p->y + y0, .width = w, .height = rows,
                      .sourceWidth = w, .sourceHeight = rows});
}

// One frame with blocks of the size (1: the source itself), band by band.
void DrawZoomFrame(const zvTransitionParams* p, ZoomWork* works, int32_t slots, zvBitmap* old, bool fromOld,
                   int32_t block) {
  ZoomFrame f{p, works, old, fromOld ? old : p->newPicture, fromOld, (p->newMask || p->newAlpha) && !fromOld, block};
  const int32_t bandRows = block <= 1 ? kZoomBandRows : kZoomBandRows / block * block;
  const zvBandRounds rounds = {&f, p->height, bandRows, slots, BuildZoomBand, ShowZoomBand};
  RunBandRounds(&rounds);
}

}  // namespace

int32_t PlayPixelZoom(zvTransitionParams* p) {
  const int32_t w = p->width, h = p->height;
  const bool second = p->effect == ZV_FX_PIXELZOOM2, reverse = p->reverse != 0;
  const bool layered = p->newMask || p->newAlpha;
  const int32_t bandRows = h < kZoomBandRows ? h : kZoomBandRows;
  zvBitmap* old = p->oldPicture ? p->oldPicture : p->newPicture;
  ZoomWork works[kMostSlots] = {};
  const int32_t slots = BandSlots(kMostSlots, w, h);
  bool ok = true;
  for (int32_t k = 0; k < slots && ok; k++) {
    ZoomWork& z = works[k];
    z.sharp = AllocScreenBitmap(w, bandRows);
    ok = z.sharp != nullptr;
    if (ok && layered) {
      z.composed = AllocScreenBitmap(w, bandRows);
      if (p->newMask) z.mask = AllocMaskPlane(z.sharp, w, bandRows, 1);
      if (p->newAlpha) z.alpha = AllocChunkyPlane(w, bandRows, 1);
      ok = z.composed && (!p->newMask || z.mask) && (!p->newAlpha || z.alpha);
    }
  }
  if (!ok) {
    for (ZoomWork& z : works) FreeZoomWork(&z);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  // Frames i = start .. 47: blocks of i + 2 while growing (frame i + 1 up to
  // 23), then of 48 - i down to 1, the sharp picture.
  const int32_t start = !second && !reverse ? 23 : 0;
  for (int32_t i = start, n = 47 - start;; i++, n--) {
    if (i >= 48) break;
    if (BeginEffectFrame(p)) break;
    if (reverse && !second && i >= 23) {
      // The object has broken up: the old picture comes back whole.
      BlitToDisplay(p, {.source = old, .dx = p->x, .dy = p->y, .width = w, .height = h, .sourceWidth = w,
                        .sourceHeight = h});
      EndEffectFrame();
      break;
    }
    const int32_t f = i + 1;
    const int32_t block = f <= 23 ? i + 2 : n + 1;
    DrawZoomFrame(p, works, slots, old, second && (reverse ? f > 23 : f <= 23), block);
    EndEffectFrame();
  }
  for (ZoomWork& z : works) FreeZoomWork(&z);
  return 0;
}
