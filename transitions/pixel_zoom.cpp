// PIXELZOOM1 and PIXELZOOM2: the picture in ever smaller blocks until it is
// sharp. PIXELZOOM2 first breaks the old picture into ever larger blocks.
// Reversed, the object breaks up into blocks and the old picture comes back.
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "gfx/transition_pixels.h"
#include "transitions/blend_frames.h"

namespace {

struct ZoomWork {
  zvBitmap* sharp;     // S: the pixelated picture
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

// The source (with its mask and alpha, or none) in blocks of the size into S.
void Pixelate(const zvTransitionParams* p, ZoomWork* z, zvBitmap* source, const zvPlane* mask,
              const zvPlane* alpha, int32_t block) {
  zvBitmapLock s, d;
  if (!LockBitmapPixels(source, &s)) return;
  if (LockBitmapPixels(z->sharp, &d)) {
    if (s.format == d.format && s.width >= p->width && s.height >= p->height) {
      zvPixelateJob job{};
      job.sourcePixels = s.base;
      job.destPixels = d.base;
      job.sourceRowPixels = s.rowPixels;
      job.destRowPixels = d.rowPixels;
      if (mask) {
        job.sourceMask = mask->Planes[0];
        job.sourceMaskBytesPerRow = mask->BytesPerRow;
      }
      if (alpha) {
        job.sourceAlpha = alpha->Planes[0];
        job.sourceAlphaBytesPerRow = alpha->BytesPerRow;
      }
      if (z->mask) {
        job.destMask = z->mask->Planes[0];
        job.destMaskBytesPerRow = z->mask->BytesPerRow;
      }
      if (z->alpha) {
        job.destAlpha = z->alpha->Planes[0];
        job.destAlphaBytesPerRow = z->alpha->BytesPerRow;
      }
      job.width = p->width;
      job.height = p->height;
      job.blockSize = block;
      switch (s.bytesPerPixel) {
        case 3: PixelateBlocks24(&job); break;
        case 4: PixelateBlocks32(&job); break;
        case 2: PixelateBlocks16(&job); break;
        default: break;
      }
    }
    UnlockBitmapPixels(&d);
  }
  UnlockBitmapPixels(&s);
}

}  // namespace

int32_t PlayPixelZoom(zvTransitionParams* p) {
  const int32_t w = p->width, h = p->height;
  const bool second = p->effect == 133, reverse = p->reverse != 0;
  const bool layered = p->newMask || p->newAlpha;
  zvBitmap* old = p->oldPicture ? p->oldPicture : p->newPicture;
  ZoomWork z{};
  z.sharp = AllocScreenBitmap(w, h);
  bool ok = z.sharp != nullptr;
  if (ok && layered) {
    z.composed = AllocScreenBitmap(w, h);
    if (p->newMask) z.mask = AllocMaskPlane(z.sharp, w, h, 1);
    if (p->newAlpha) z.alpha = AllocChunkyPlane(w, h, 1);
    ok = z.composed && (!p->newMask || z.mask) && (!p->newAlpha || z.alpha);
  }
  if (!ok) {
    FreeZoomWork(&z);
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
      BlitToDisplay(p, old, 0, 0, p->x, p->y, w, h, w, h, nullptr, nullptr);
      EndEffectFrame();
      break;
    }
    const int32_t f = i + 1;
    const int32_t block = f <= 23 ? i + 2 : n + 1;
    const bool fromOld = second && (reverse ? f > 23 : f <= 23);
    if (block <= 1)
      BlitBitmap(fromOld ? old : p->newPicture, 0, 0, z.sharp, 0, 0, w, h);
    else if (fromOld)
      Pixelate(p, &z, old, nullptr, nullptr, block);
    else
      Pixelate(p, &z, p->newPicture, p->newMask, p->newAlpha, block);
    if (!layered || fromOld) {
      ShowWork(p, z.sharp);
    } else {
      BlitBitmap(old, 0, 0, z.composed, 0, 0, w, h);
      if (block <= 1)
        DrawIntoWork(p, p->newPicture, z.composed, 0, 0, w, h, p->newMask, p->newAlpha);
      else
        DrawIntoWork(p, z.sharp, z.composed, 0, 0, w, h, z.mask, z.alpha);
      ShowWork(p, z.composed);
    }
    EndEffectFrame();
  }
  FreeZoomWork(&z);
  return 0;
}
