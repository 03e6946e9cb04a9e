// Mixing one image into another by a level, through the source's mask or
// its alpha channel.

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/clip.h"
#include "gfx/colour_ops.h"
#include "gfx/image_ops.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

// True when both bitmaps can be locked (they are unlocked again).
static bool CanLock(zvBitmap* destination, const zvBitmap* source) {
  zvLockedPixels d(destination), s((zvBitmap*)source);
  return d.lockHandle != 0 && s.lockHandle != 0;
}

// Draws the source through its alpha scaled by level / 255.
static int MixThroughAlpha(zvBitmap* destination, const zvBitmap* source, int32_t dx, int32_t dy, int32_t sx,
                           int32_t sy, int32_t width, int32_t height, int32_t level, const zvPlane* alpha,
                           int32_t alphaWidth, int32_t alphaHeight) {
  if (!CanLock(destination, source)) return ZV_ERR_LOCK_BITMAP;
  // The plane is read no further than it reaches.
  if (alphaWidth > alpha->Width) alphaWidth = alpha->Width;
  if (alphaWidth > alpha->BytesPerRow) alphaWidth = alpha->BytesPerRow;
  if (alphaHeight > alpha->Height) alphaHeight = alpha->Height;
  if (alphaWidth <= 0 || alphaHeight <= 0 || !alpha->Planes[0]) return 0;
  zvPlane* scaled = AllocChunkyPlane(alphaWidth, alphaHeight, 0);
  if (!scaled) return ZV_ERR_OUT_OF_MEMORY;
  for (int32_t i = 0; i < alphaHeight; i++)
    ScaleAlphaPlane(alpha->Planes[0] + (size_t)i * (size_t)alpha->BytesPerRow,
                    scaled->Planes[0] + (size_t)i * (size_t)alphaWidth, level, alphaWidth, 1);
  BltAlphaBitMap(source, sx, sy, destination, dx, dy, width, height, scaled);
  FreePlane(scaled);
  return 0;
}

int MixImage(zvBitmap* destination, const zvBitmap* source, const zvPlane* sourceMask, int32_t dx, int32_t dy,
             int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t level, const zvPlane* sourceAlpha,
             int32_t alphaWidth, int32_t alphaHeight) {
  if (sourceAlpha)
    return MixThroughAlpha(destination, source, dx, dy, sx, sy, width, height, level, sourceAlpha, alphaWidth,
                           alphaHeight);
  zvLockedPixels dl(destination), sl((zvBitmap*)source);
  if (!dl.lockHandle || !sl.lockHandle) return ZV_ERR_LOCK_BITMAP;
  zvBlitRect r;
  bool inside = ClipBlit(sx, sy, sl.width, sl.height, dx, dy, dl.width, dl.height, width, height, &r);
  if (inside && sourceMask)
    inside = sourceMask->Kind == ZV_BITMAP_PLANAR && sourceMask->Planes[0] &&
             ClipBlitSource(&r, sourceMask->Width < sourceMask->BytesPerRow * 8 ? sourceMask->Width
                                                                                : sourceMask->BytesPerRow * 8,
                            sourceMask->Height);
  // A source in another format is mixed from a copy in the destination's.
  bool convert = inside && sl.format != dl.format;
  zvOwnedBitmap converted(convert ? AllocBitmap(sl.width, sl.height, dl.format) : nullptr);
  if (converted) BlitBitmap(source, r.sx, r.sy, converted.get(), r.sx, r.sy, r.w, r.h);
  zvLockedPixels convertedPixels(converted.get());
  int result = 0;
  if (convert && !convertedPixels.lockHandle) {
    inside = false;
    result = ZV_ERR_OUT_OF_MEMORY;
  }
  const zvBitmapLock& cl = converted ? convertedPixels : sl;
  if (inside) {
    size_t sb = (size_t)cl.bytesPerPixel, db = (size_t)dl.bytesPerPixel;
    zvBlendJob job = {cl.base + ((size_t)r.sy * (size_t)cl.rowPixels + (size_t)r.sx) * sb,
                      dl.base + ((size_t)r.dy * (size_t)dl.rowPixels + (size_t)r.dx) * db,
                      sourceMask ? sourceMask->Planes[0] + (size_t)r.sy * (size_t)sourceMask->BytesPerRow : nullptr,
                      r.sx, r.w, r.h, level, cl.rowPixels, dl.rowPixels,
                      sourceMask ? sourceMask->BytesPerRow : 0, dl.format};
    switch (dl.bytesPerPixel) {
      case 3: BlendPixels24(&job); break;
      case 4: BlendPixels32(&job); break;
      case 2: BlendPixels16(&job); break;
      default: break;
    }
  }
  return result;
}
