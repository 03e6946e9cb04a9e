// PaintShape: one drawing through the plotter. The bitmap and the texture
// are locked once for the whole drawing and released on every path.
#include <cstring>

#include "gfx/coverage_mask.h"
#include "gfx/pixel_format.h"
#include "gfx/plotter.h"

namespace {

void Narrow(zvPlotState* s, int32_t width, int32_t height) {
  if (width < s->limitWidth) s->limitWidth = width;
  if (height < s->limitHeight) s->limitHeight = height;
}

}  // namespace

void PaintShape(int32_t x, int32_t y, int32_t width, int32_t height, zvBitmap* bitmap, const zvPoint* points,
                int32_t count, uint32_t colour, int32_t transparency, int32_t maskValue, int32_t filled,
                zvPlane* mask, zvPlane* alpha, const zvPlotClip* clip, zvBitmap* texture, const zvSegment* segment,
                int32_t thickness, int32_t antialias) {
  zvPlotState s;
  memset(&s, 0, sizeof s);
  s.limitWidth = INT32_MAX;
  s.limitHeight = INT32_MAX;
  if (mask) {
    s.maskPlane = mask->Planes[0];
    s.maskBytesPerRow = mask->BytesPerRow;
    Narrow(&s, mask->Width, mask->Height);
  }
  if (alpha) {
    s.alphaPlane = alpha->Planes[0];
    s.alphaBytesPerRow = alpha->BytesPerRow;
    Narrow(&s, alpha->Width, alpha->Height);
  }
  zvBitmapLock lock = {}, textureLock = {};
  if (bitmap) {
    if (!LockBitmapPixels(bitmap, &lock)) return;
    s.pixels = lock.base;
    s.rowPixels = lock.rowPixels;
    s.bytesPerPixel = lock.bytesPerPixel;
    s.pixelFormat = lock.format;
    Narrow(&s, lock.width, lock.height);
  }
  s.color = colour & 0xFFFFFF;
  s.nativePixel = ColorToPixel(s.color, s.pixelFormat);
  if (s.bytesPerPixel == 2) {
    uint32_t p = ColorToPixel(s.color, PIXFMT_RGB16);
    s.red = (int32_t)(p >> 8 & 0xF8);
    s.green = (int32_t)(p >> 3 & 0xFC);
    s.blue = (int32_t)(p << 3 & 0xF8);
  } else {
    s.red = (int32_t)(s.color >> 16 & 0xFF);
    s.green = (int32_t)(s.color >> 8 & 0xFF);
    s.blue = (int32_t)(s.color & 0xFF);
  }
  if (texture) {
    // The texture must have the destination's layout; pixels beyond its
    // size are never read.
    if (!LockBitmapPixels(texture, &textureLock) ||
        (bitmap && textureLock.bytesPerPixel != lock.bytesPerPixel)) {
      if (textureLock.lockHandle) UnlockBitmapPixels(&textureLock);
      if (lock.lockHandle) UnlockBitmapPixels(&lock);
      return;
    }
    s.texturePixels = textureLock.base;
    s.textureRowPixels = textureLock.rowPixels;
    Narrow(&s, textureLock.width, textureLock.height);
  }
  if (transparency < 0) transparency = 0;
  if (transparency > 255) transparency = 255;
  s.thickness = 1;
  s.weight = s.opacity = 255 - transparency;
  s.clearMaskBit = maskValue;
  if (clip) {
    s.clipOn = 1;
    s.clipX = clip->x;
    s.clipY = clip->y;
    s.clipWidth = clip->width;
    s.clipHeight = clip->height;
    s.clipMask = clip->mask;
    s.clipMaskBytesPerRow = clip->maskBytesPerRow;
  }
  if (s.limitWidth == INT32_MAX) s.limitWidth = s.limitHeight = 0;  // nothing to draw into

  if (segment && thickness <= 1) {
    if (antialias) DrawWuLine(&s, segment->x1, segment->y1, segment->x2, segment->y2);
    else DrawThickLine(&s, segment->x1, segment->y1, segment->x2, segment->y2);
  } else if (zvCoverageMask* cover = CreateCoverageMask(width, height)) {
    if (segment) RasterizeLineMask(cover, segment->x1, segment->y1, segment->x2, segment->y2, antialias, thickness);
    else if (filled) RasterizePolygonMask(cover, points, count, 0, 0);
    else RasterizePolygonMask(cover, points, count, antialias, thickness < 1 ? 1 : thickness);
    CompositeCoverage(cover->data, x, y, &s, cover->width, cover->height, cover->rowStep, !antialias);
    ReleaseCoverageMask(cover);
  }
  if (textureLock.lockHandle) UnlockBitmapPixels(&textureLock);
  if (lock.lockHandle) UnlockBitmapPixels(&lock);
}
