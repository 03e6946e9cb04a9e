// Tinting a rectangle of an image toward a colour.
#include "base/error_codes.h"
#include "gfx/clip.h"
#include "gfx/colour_ops.h"
#include "gfx/image_ops.h"
#include "gfx/pixel_format.h"

int TintImage(zvBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
              int32_t level) {
  zvBitmapLock lock;
  // An unlockable bitmap returns the lock error code.
  if (!LockBitmapPixels(bitmap, &lock)) return ZV_ERR_LOCK_BITMAP;
  zvClipRect r;
  // An empty clipped area draws nothing, but the bitmap is still unlocked and 0 returned.
  if (ClipToArea(x, y, width, height, lock.width, lock.height, &r)) {
    zvTintJob job = {lock.base, r.x, r.y, r.w, r.h, colour, level, lock.rowPixels, lock.format};
    switch (lock.bytesPerPixel) {
      case 3: TintPixels24(&job); break;
      case 4: TintPixels32(&job); break;
      case 2:
        // TintPixels16 splits the colour with Red565 and its kind, so it needs it as a 16-bit
        // pixel.
        job.colour = ColorToPixel(colour, PIXFMT_RGB16);
        TintPixels16(&job);
        break;
      // Other pixel sizes are left unchanged.
      default: break;
    }
  }
  UnlockBitmapPixels(&lock);
  return 0;
}
