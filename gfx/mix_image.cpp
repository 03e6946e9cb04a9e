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
  // Both locks last only for this test and are released when it returns; a zero lockHandle marks a
  // lock that failed.
  zvLockedPixels d(destination), s((zvBitmap*)source);
  return d.lockHandle != 0 && s.lockHandle != 0;
}

// Draws the source through its alpha scaled by level / 255.
static int MixThroughAlpha(const zvMixSpec& spec) {
  // A bitmap that cannot be locked fails before any scaled plane is allocated.
  if (!CanLock(spec.destination, spec.source)) return ZV_ERR_LOCK_BITMAP;
  const zvPlane* alpha = spec.sourceAlpha;
  int32_t alphaWidth = spec.alphaWidth, alphaHeight = spec.alphaHeight;
  // The plane is read no further than it reaches.
  if (alphaWidth > alpha->Width) alphaWidth = alpha->Width;
  // Rows lie BytesPerRow apart, so no more bytes than that are read from a row; with Width 100 and
  // BytesPerRow 96, only 96 bytes of each row are read, and no read runs into the next row.
  if (alphaWidth > alpha->BytesPerRow) alphaWidth = alpha->BytesPerRow;
  if (alphaHeight > alpha->Height) alphaHeight = alpha->Height;
  // An empty or dataless alpha plane draws nothing and still succeeds.
  if (alphaWidth <= 0 || alphaHeight <= 0 || !alpha->Planes[0]) return 0;
  zvOwnedPlane scaled(AllocChunkyPlane(alphaWidth, alphaHeight, 0));
  if (!scaled) return ZV_ERR_OUT_OF_MEMORY;
  // Rows are scaled one at a time because the source rows are BytesPerRow apart while the scaled
  // plane's rows are packed alphaWidth bytes apart.
  for (int32_t i = 0; i < alphaHeight; i++)
    ScaleAlphaPlane(alpha->Planes[0] + (size_t)i * (size_t)alpha->BytesPerRow,
                    scaled->Planes[0] + (size_t)i * (size_t)alphaWidth, spec.level, alphaWidth, 1);
  // The scaled copy already carries the level, so the blit takes it as the source's alpha
  // unchanged.
  BltAlphaBitMap(spec.source, spec.sx, spec.sy, spec.destination, spec.dx, spec.dy, spec.width, spec.height,
                 scaled.get());
  return 0;
}

int MixImage(const zvMixSpec& spec) {
  if (spec.sourceAlpha) return MixThroughAlpha(spec);
  const zvBitmap* source = spec.source;
  const zvPlane* sourceMask = spec.sourceMask;
  zvLockedPixels dl(spec.destination), sl((zvBitmap*)source);
  if (!dl.lockHandle || !sl.lockHandle) return ZV_ERR_LOCK_BITMAP;
  zvBlitRect r;
  // ClipBlit trims the rectangle against both bitmaps into r and returns false when nothing is
  // left.
  bool inside = ClipBlit(spec.sx, spec.sy, sl.width, sl.height, spec.dx, spec.dy, dl.width, dl.height, spec.width,
                         spec.height, &r);
  // The mask must be planar and have data; it clips the source further to min(Width, BytesPerRow *
  // 8) columns, so Width 100 with BytesPerRow 8 leaves 64.
  if (inside && sourceMask)
    inside = sourceMask->Kind == ZV_BITMAP_PLANAR && sourceMask->Planes[0] &&
             ClipBlitSource(&r, sourceMask->Width < sourceMask->BytesPerRow * 8 ? sourceMask->Width
                                                                                : sourceMask->BytesPerRow * 8,
                            sourceMask->Height);
  // A source in another format is mixed from a copy in the destination's.
  bool convert = inside && sl.format != dl.format;
  // The copy has the source's full size, so r.sx and r.sy address the same pixels in it; only the
  // clipped rectangle is converted.
  zvOwnedBitmap converted(convert ? AllocBitmap(sl.width, sl.height, dl.format) : nullptr);
  if (converted) BlitBitmap(source, r.sx, r.sy, converted.get(), r.sx, r.sy, r.w, r.h);
  zvLockedPixels convertedPixels(converted.get());
  int result = 0;
  // A copy that could not be made or locked draws nothing and reports out of memory.
  if (convert && !convertedPixels.lockHandle) {
    inside = false;
    result = ZV_ERR_OUT_OF_MEMORY;
  }
  const zvBitmapLock& cl = converted ? convertedPixels : sl;
  if (inside) {
    size_t sb = (size_t)cl.bytesPerPixel, db = (size_t)dl.bytesPerPixel;
    // Pixel pointers start at the clipped corners, and pixel strides are in pixels; the mask
    // pointer starts at row r.sy, r.sx gives its bit column, and its stride is in bytes.
    zvBlendJob job = {cl.base + ((size_t)r.sy * (size_t)cl.rowPixels + (size_t)r.sx) * sb,
                      dl.base + ((size_t)r.dy * (size_t)dl.rowPixels + (size_t)r.dx) * db,
                      sourceMask ? sourceMask->Planes[0] + (size_t)r.sy * (size_t)sourceMask->BytesPerRow : nullptr,
                      r.sx, r.w, r.h, spec.level, cl.rowPixels, dl.rowPixels,
                      sourceMask ? sourceMask->BytesPerRow : 0, dl.format};
    // Destinations of any other pixel size are left untouched, and the result stays 0.
    switch (dl.bytesPerPixel) {
      case 3: BlendPixels24(&job); break;
      case 4: BlendPixels32(&job); break;
      case 2: BlendPixels16(&job); break;
      default: break;
    }
  }
  // Nonzero only when the converted copy failed; lock failures have already returned.
  return result;
}
