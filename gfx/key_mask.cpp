// Masks from a key colour.
#include "gfx/image_ops.h"
#include "gfx/pixel_convert.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"

zvPlane* CreateMaskFromKeyColor(zvBitmap* bitmap, int32_t width, int32_t height, uint32_t key) {
  zvBitmapLock lock;
  if (!LockBitmapPixels(bitmap, &lock)) return nullptr;
  // The key is converted to the bitmap's native pixel value once, so each pixel compares raw.
  uint32_t pixel = ColorToPixel(key, lock.format);
  zvPlane* mask = AllocMaskPlane(bitmap, width, height, 1);
  if (mask) {
    // Only pixels of the bitmap are compared, only bits of the mask written.
    int32_t w = width < lock.width ? width : lock.width, h = height < lock.height ? height : lock.height;
    // The area is limited to the mask's own size as well, in case the allocated plane is smaller.
    if (w > mask->Width) w = mask->Width;
    if (h > mask->Height) h = mask->Height;
    if (w > 0 && h > 0) {
      switch (lock.bytesPerPixel) {
        case 3: ColorKeyToMask24(lock.base, mask->Planes[0], w, h, mask->BytesPerRow, pixel, lock.rowPixels); break;
        case 4: ColorKeyToMask32(lock.base, mask->Planes[0], w, h, mask->BytesPerRow, pixel, lock.rowPixels); break;
        case 2: ColorKeyToMask16(lock.base, mask->Planes[0], w, h, mask->BytesPerRow, pixel, lock.rowPixels); break;
        // Other pixel sizes leave the mask exactly as it was allocated.
        default: break;
      }
    }
  }
  // The unlock runs on every path after a successful lock, including when the mask allocation
  // failed and null is returned.
  UnlockBitmapPixels(&lock);
  return mask;
}
