// Scaling an image with its mask and alpha channel, and the coordinate
// tables kept between calls.
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/clip.h"
#include "gfx/geometry.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

// One kept table: capacity + 1 entries. After a failed allocation the table
// is NULL and its capacity 0, so the next call allocates again.
struct ScaleTable {
  int32_t* entries;
  int32_t capacity;
};

static ScaleTable xTable, yTable;

static bool EnsureTable(ScaleTable* t, int32_t size) {
  if (t->entries && size <= t->capacity) return true;
  free(t->entries);
  t->entries = (int32_t*)malloc(((size_t)size + 1) * sizeof(int32_t));
  t->capacity = t->entries ? size : 0;
  return t->entries != nullptr;
}

void FreeScaleTables() {
  free(xTable.entries);
  free(yTable.entries);
  xTable = {};
  yTable = {};
}

// The source alpha's rows as the caller describes them, when they lie
// inside the plane's memory; otherwise the alpha is not read.
static const uint8_t* AlphaRows(const zvPlane* alpha, int32_t bytesPerRow, const zvClipRect& r) {
  if (!alpha || !alpha->Planes[0]) return nullptr;
  if (bytesPerRow <= 0) bytesPerRow = alpha->BytesPerRow;
  int64_t size = (int64_t)alpha->BytesPerRow * alpha->Height;
  int64_t last = ((int64_t)r.y + r.h - 1) * bytesPerRow + r.x + r.w;
  if (bytesPerRow < (int64_t)r.x + r.w || last > size) return nullptr;
  return alpha->Planes[0] + (size_t)r.y * (size_t)bytesPerRow + (size_t)r.x;
}

static bool MaskCovers(const zvPlane* mask, const zvClipRect& r) {
  return mask && mask->Planes[0] && mask->Kind == ZV_BITMAP_PLANAR && (int64_t)mask->BytesPerRow * 8 >= (int64_t)r.x + r.w &&
         mask->Height >= r.y + r.h;
}

// The new image of a scaling without a destination, freed on every way out
// unless handed on.
struct NewImage {
  zvOwnedBitmap bitmap;
  zvOwnedMask mask;
  zvOwnedPlane alpha;
};

int ScaleImage(const zvScaleSpec& spec) {
  const zvPlane* sourceMask = spec.sourceMask;
  const zvPlane* sourceAlpha = spec.sourceAlpha;
  zvBitmap* destination = spec.destination;
  const int32_t destWidth = spec.destWidth, destHeight = spec.destHeight;
  const int32_t sourceAlphaBytesPerRow = spec.sourceAlphaBytesPerRow;
  zvScaleJob job = {};
  if (destWidth <= 0 || destHeight <= 0) return 0;
  // No bitmap is larger, so no table needs to be.
  if (destWidth > ZV_BITMAP_MAX_SIDE || destHeight > ZV_BITMAP_MAX_SIDE) return ZV_ERR_OUT_OF_MEMORY;
  if (!EnsureTable(&xTable, destWidth) || !EnsureTable(&yTable, destHeight)) return ZV_ERR_OUT_OF_MEMORY;

  NewImage image;
  if (!destination) {
    image.bitmap.reset(AllocScreenBitmap(destWidth, destHeight));
    if (!image.bitmap) return ZV_ERR_OUT_OF_MEMORY;
    if (sourceMask) {
      image.mask.reset(AllocMaskPlane(image.bitmap.get(), destWidth, destHeight, 0));
      if (!image.mask) return ZV_ERR_OUT_OF_MEMORY;
    }
    if (sourceAlpha) {
      image.alpha.reset(AllocChunkyPlane(destWidth, destHeight, 0));
      if (!image.alpha) return ZV_ERR_OUT_OF_MEMORY;
    }
  }
  zvBitmap* target = destination ? destination : image.bitmap.get();

  zvLockedPixels sl((zvBitmap*)spec.source), dl(target);
  if (!sl.lockHandle || !dl.lockHandle) return ZV_ERR_LOCK_BITMAP;

  // The source rectangle is cut to the source bitmap; the destination size
  // decides the steps, the destination bitmap how much of it is written.
  zvClipRect r;
  if (ClipToArea(spec.sx, spec.sy, spec.sourceWidth, spec.sourceHeight, sl.width, sl.height, &r)) {
    // A source in another format is scaled in its own format first.
    bool convert = sl.format != dl.format;
    zvOwnedBitmap scratch(convert ? AllocBitmap(destWidth < dl.width ? destWidth : dl.width,
                                                destHeight < dl.height ? destHeight : dl.height, sl.format)
                                  : nullptr);
    zvLockedPixels scratchPixels(scratch.get());
    if (convert && !scratchPixels.lockHandle) return ZV_ERR_OUT_OF_MEMORY;
    const zvBitmapLock& wl = scratch ? scratchPixels : dl;
    SetPixelView(&job, &sl, nullptr, nullptr, r.x, r.y, &wl, nullptr, nullptr);
    job.sourceWidth = r.w;
    job.sourceHeight = r.h;
    job.destWidth = destWidth;
    job.destHeight = destHeight;
    job.format = sl.format;
    job.bytesPerPixel = sl.bytesPerPixel;
    job.xTable = xTable.entries;
    job.yTable = yTable.entries;
    job.smooth = spec.smooth;
    job.visibleWidth = wl.width;
    job.visibleHeight = wl.height;
    if (!destination) {
      if (MaskCovers(sourceMask, r)) {
        job.sourceMask = sourceMask->Planes[0] + (size_t)r.y * (size_t)sourceMask->BytesPerRow;
        job.sourceMaskBytesPerRow = sourceMask->BytesPerRow;
        job.sourceMaskColumn = r.x;
        job.destMask = image.mask->Planes[0];
        job.destMaskBytesPerRow = image.mask->BytesPerRow;
      }
      if (image.alpha && (job.sourceAlpha = AlphaRows(sourceAlpha, sourceAlphaBytesPerRow, r))) {
        job.sourceAlphaBytesPerRow = sourceAlphaBytesPerRow > 0 ? sourceAlphaBytesPerRow : sourceAlpha->BytesPerRow;
        job.destAlpha = image.alpha->Planes[0];
        job.destAlphaBytesPerRow = destWidth;
      }
    }
    ScalePixels(&job);
    if (scratch) {
      UnlockBitmapPixels(&scratchPixels);
      BlitBitmap(scratch.get(), 0, 0, target, 0, 0, scratch->Width, scratch->Height);
    }
  }

  // What the caller does not ask for is freed by its guard.
  if (!destination) {
    if (spec.outBitmap) *spec.outBitmap = image.bitmap.release();
    if (spec.outMask) *spec.outMask = image.mask.release();
    if (spec.outAlpha) *spec.outAlpha = image.alpha.release();
  }
  return 0;
}
