// PaintShape: one drawing through the plotter. The bitmap and the texture
// are locked once for the whole drawing and released on every path.
#include <algorithm>
#include <cstring>

#include "gfx/bytes.h"

#include "base/error_codes.h"
#include "gfx/coverage_mask.h"
#include "gfx/pixel_format.h"
#include "gfx/plotter.h"

namespace {

void Narrow(zvPlotState* s, int32_t width, int32_t height) {
  if (width < s->limitWidth) s->limitWidth = width;
  if (height < s->limitHeight) s->limitHeight = height;
}

// The box of mask pixels the rasteriser can touch: the points or the segment
// grown by the line width and a margin for round ends and antialiasing.
void DrawnBox(const zvPoint* points, int32_t count, const zvSegment* segment, int32_t thickness, int32_t w,
              int32_t h, int32_t box[4]) {
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  auto add = [&](int64_t x, int64_t y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  };
  if (segment) {
    add(segment->x1, segment->y1);
    add(segment->x2, segment->y2);
  } else {
    for (int32_t i = 0; i < count; i++) add(points[i].x, points[i].y);
  }
  int64_t margin = (int64_t)std::max(thickness, 1) + 2;
  box[0] = (int32_t)std::clamp<int64_t>(x0 - margin, 0, w - 1);
  box[1] = (int32_t)std::clamp<int64_t>(y0 - margin, 0, h - 1);
  box[2] = (int32_t)std::clamp<int64_t>(x1 + margin, 0, w - 1);
  box[3] = (int32_t)std::clamp<int64_t>(y1 + margin, 0, h - 1);
}

int32_t Rasterize(zvCoverageMask* cover, const zvPoint* points, int32_t count, const zvSegment* segment,
                  int32_t filled, int32_t thickness, int32_t antialias) {
  if (segment) return RasterizeLineMask(cover, segment->x1, segment->y1, segment->x2, segment->y2, antialias, thickness);
  if (filled) return RasterizePolygonMask(cover, points, count, 0, 0);
  return RasterizePolygonMask(cover, points, count, antialias, thickness < 1 ? 1 : thickness);
}

// A plain opaque drawing of colour into a bare picture, with the mask's
// rectangle wholly inside the picture and the clip rectangle, makes the same
// pixels when OpenCV draws straight into the picture: every covered pixel
// gets the colour's native value. False when the drawing cannot go that
// way; else true, with the rasteriser's result in *result.
bool DrawDirect(const zvPlotState* s, int32_t x, int32_t y, int32_t w, int32_t h, const zvPoint* points,
                int32_t count, const zvSegment* segment, int32_t filled, int32_t thickness, int32_t antialias,
                int32_t* result) {
  if (s->bytesPerPixel < 2 || s->texturePixels || s->opacity != 255 || s->alphaPlane || s->maskPlane) return false;
  if (s->clipMask || (antialias && (segment || !filled)) || w < 1 || h < 1) return false;
  if (x < 0 || y < 0 || (int64_t)x + w > s->limitWidth || (int64_t)y + h > s->limitHeight) return false;
  if (s->clipOn && (x < s->clipX || y < s->clipY || (int64_t)x + w > (int64_t)s->clipX + s->clipWidth ||
                    (int64_t)y + h > (int64_t)s->clipY + s->clipHeight))
    return false;
  zvRasterTarget t = {};
  t.bytesPerPixel = s->bytesPerPixel;
  t.data = s->pixels + ((size_t)y * (size_t)s->rowPixels + (size_t)x) * (size_t)t.bytesPerPixel;
  t.width = w;
  t.height = h;
  t.rowStep = s->rowPixels * t.bytesPerPixel;
  if (t.bytesPerPixel == 3) {
    int r = s->pixelFormat == PIXFMT_RGB24 ? 0 : 2;
    t.value[r] = (uint8_t)s->red;
    t.value[1] = (uint8_t)s->green;
    t.value[2 - r] = (uint8_t)s->blue;
  } else {
    StorePixelValue(t.value, t.bytesPerPixel, s->nativePixel);
  }
  if (segment) *result = RasterizeLineTarget(&t, segment->x1, segment->y1, segment->x2, segment->y2, 0, thickness);
  else if (filled) *result = RasterizePolygonTarget(&t, points, count, 0, 0);
  else *result = RasterizePolygonTarget(&t, points, count, 0, thickness < 1 ? 1 : thickness);
  return true;
}

}  // namespace

int32_t PaintShape(int32_t x, int32_t y, int32_t width, int32_t height, zvBitmap* bitmap, const zvPoint* points,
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
  zvLockedPixels lock(bitmap), textureLock(texture);
  if (bitmap) {
    if (!lock.lockHandle) return 0;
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
    if (!textureLock.lockHandle || (bitmap && textureLock.bytesPerPixel != lock.bytesPerPixel)) return 0;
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

  int32_t result = 0;
  if (segment && thickness <= 1) {
    if (antialias) DrawWuLine(&s, segment->x1, segment->y1, segment->x2, segment->y2);
    else DrawThickLine(&s, segment->x1, segment->y1, segment->x2, segment->y2);
  } else if ((segment || (points && count > 0)) &&
             !DrawDirect(&s, x, y, width, height, points, count, segment, filled, thickness, antialias, &result)) {
    if (zvCoverageMask* cover = AcquireCoverageScratch(width, height)) {
      int32_t box[4];
      DrawnBox(points, count, segment, thickness, width, height, box);
      result = Rasterize(cover, points, count, segment, filled, thickness, antialias);
      // Only the box can hold coverage: composite that part.
      if (result == 0)
        CompositeCoverage(cover->data + (size_t)box[1] * cover->rowStep + box[0], x + box[0], y + box[1], &s,
                          box[2] - box[0] + 1, box[3] - box[1] + 1, cover->rowStep, !antialias);
      ReturnCoverageScratch(cover, box[0], box[1], box[2], box[3]);
    } else if (width > 0 && height > 0) {
      result = ZV_ERR_OUT_OF_MEMORY;  // a mask of that size cannot be had: nothing drawn
    }
  }
  return result;
}
