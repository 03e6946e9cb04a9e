// Rescaling a background picture from its unscaled copy.
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "objects/store.h"

// KeepAspectSize may adjust the requested size first, and a nonzero code from it is returned as
// is. A result equal to the current size leaves the picture untouched.
int32_t ScaleBGPicRecord(zvBGPic* p, int32_t width, int32_t height, int smooth) {
  int32_t code = KeepAspectSize(p->width, p->height, &width, &height);
  if (code != 0) return code;
  if (width == p->width && height == p->height) return 0;
  // When an unscaled copy exists it is always the source, so repeated rescales start from the same
  // pixels rather than from an earlier scaled result.
  bool fromUnscaled = p->unscaledBitmap != nullptr;
  const zvBitmap* source = fromUnscaled ? p->unscaledBitmap : p->bitmap;
  const zvPlane* sourceMask = fromUnscaled ? p->unscaledMask : p->mask;
  int32_t sw = fromUnscaled ? p->unscaledWidth : p->width, sh = fromUnscaled ? p->unscaledHeight : p->height;
  zvBitmap* bitmap = nullptr;
  zvPlane* mask = nullptr;
  // A mask is only asked for when the source has one, so a picture without a mask keeps a null
  // mask.
  code = ScaleImage({.source = source, .sourceMask = sourceMask, .sourceWidth = sw, .sourceHeight = sh,
                     .destWidth = width, .destHeight = height, .smooth = smooth, .outBitmap = &bitmap,
                     .outMask = sourceMask != nullptr ? &mask : nullptr});
  // On failure nothing has been replaced, and the picture keeps its current bitmap, mask and size.
  if (code != 0) return code;
  // Only the previous scaled bitmap and mask are freed; the unscaled copy stays for the next
  // rescale.
  if (fromUnscaled) {
    DisposeBitmap(p->bitmap);
    FreeMaskPlane(p->mask);
  } else {
    // On the first rescale the current bitmap and mask become the unscaled copy instead of being
    // freed.
    p->unscaledBitmap = p->bitmap;
    p->unscaledMask = p->mask;
    p->unscaledWidth = p->width;
    p->unscaledHeight = p->height;
  }
  p->bitmap = bitmap;
  p->mask = mask;
  p->width = width;
  p->height = height;
  return 0;
}
