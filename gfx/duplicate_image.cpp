// Copies of an image and of single mask and alpha planes.
#include <cstring>

#include "base/error_codes.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

// Copies rows of bytes between planes as far as both reach.
static void CopyPlaneRows(const zvPlane* from, zvPlane* to, int32_t rowBytes, int32_t rows) {
  // A missing source plane or pixel buffer copies nothing and leaves the destination as allocated.
  if (!from || !from->Planes[0]) return;
  // Only the shorter row and the fewer rows of the two planes are copied, so a smaller source
  // leaves the rest of the destination untouched.
  int32_t n = rowBytes < from->BytesPerRow ? rowBytes : from->BytesPerRow;
  int32_t h = rows < from->Height ? rows : from->Height;
  for (int32_t i = 0; i < h && n > 0; i++)
    memcpy(to->Planes[0] + (size_t)i * (size_t)to->BytesPerRow, from->Planes[0] + (size_t)i * (size_t)from->BytesPerRow,
           (size_t)n);
}

zvPlane* DuplicateMask(const zvBitmap* model, const zvPlane* mask, int32_t width, int32_t height) {
  zvPlane* copy = AllocMaskPlane(model, width, height, 0);
  // Rows are asked for at the copy's own length and count; CopyPlaneRows cuts them to what the
  // source has.
  if (copy) CopyPlaneRows(mask, copy, copy->BytesPerRow, copy->Height);
  return copy;
}

zvPlane* DuplicateAlpha(const zvPlane* alpha, int32_t width, int32_t height) {
  zvPlane* copy = AllocChunkyPlane(width, height, 0);
  // The row length is the narrower of the source width and the requested width.
  if (copy && alpha) CopyPlaneRows(alpha, copy, alpha->Width < width ? alpha->Width : width, height);
  return copy;
}

int DuplicateImage(const zvBitmap* bitmap, const zvPlane* mask, const zvPlane* alpha, int32_t width,
                   int32_t height, zvBitmap** outBitmap, zvPlane** outMask, zvPlane** outAlpha) {
  // Each result sits in a guard, so an early out-of-memory return frees whatever was already
  // allocated.
  zvOwnedBitmap copy(AllocScreenBitmap(width, height));
  if (!copy) return ZV_ERR_OUT_OF_MEMORY;
  zvOwnedMask maskCopy(mask ? DuplicateMask(copy.get(), mask, width, height) : nullptr);
  // A mask was given but could not be copied: the whole call fails rather than returning a picture
  // without it.
  if (mask && !maskCopy) return ZV_ERR_OUT_OF_MEMORY;
  zvOwnedPlane alphaCopy(alpha ? DuplicateAlpha(alpha, width, height) : nullptr);
  if (alpha && !alphaCopy) return ZV_ERR_OUT_OF_MEMORY;
  // Pixels are copied only after every allocation has succeeded, so a failure never leaves a
  // half-copied picture behind.
  BlitBitmap(bitmap, 0, 0, copy.get(), 0, 0, width, height);
  // The copies the caller does not ask for are freed by their guards.
  if (outBitmap) *outBitmap = copy.release();
  if (outMask) *outMask = maskCopy.release();
  if (outAlpha) *outAlpha = alphaCopy.release();
  return 0;
}
