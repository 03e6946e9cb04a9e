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
void DrawnBox(const zvPaintSpec& spec, int32_t box[4]) {
  const zvSegment* segment = spec.segment;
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
    for (int32_t i = 0; i < spec.count; i++) add(spec.points[i].x, spec.points[i].y);
  }
  int64_t margin = (int64_t)std::max(spec.thickness, 1) + 2;
  box[0] = (int32_t)std::clamp<int64_t>(x0 - margin, 0, spec.width - 1);
  box[1] = (int32_t)std::clamp<int64_t>(y0 - margin, 0, spec.height - 1);
  box[2] = (int32_t)std::clamp<int64_t>(x1 + margin, 0, spec.width - 1);
  box[3] = (int32_t)std::clamp<int64_t>(y1 + margin, 0, spec.height - 1);
}

int32_t Rasterize(zvCoverageMask* cover, const zvPaintSpec& spec) {
  if (const zvSegment* l = spec.segment)
    return RasterizeLineMask(cover, l->x1, l->y1, l->x2, l->y2, spec.antialias, spec.thickness);
  if (spec.filled) return RasterizePolygonMask(cover, spec.points, spec.count, 0, 0);
  int32_t thickness = spec.thickness < 1 ? 1 : spec.thickness;
  return RasterizePolygonMask(cover, spec.points, spec.count, spec.antialias, thickness);
}

// A plain opaque drawing of colour into a bare picture, with the mask's
// rectangle wholly inside the picture and the clip rectangle, makes the same
// pixels when OpenCV draws straight into the picture: every covered pixel
// gets the colour's native value. False when the drawing cannot go that
// way; else true, with the rasteriser's result in *result.
bool DrawDirect(const zvPlotState* s, const zvPaintSpec& spec, int32_t* result) {
  int32_t x = spec.x, y = spec.y, w = spec.width, h = spec.height, thickness = spec.thickness;
  const zvSegment* segment = spec.segment;
  if (s->bytesPerPixel < 2 || s->texturePixels || s->opacity != 255 || s->alphaPlane || s->maskPlane) return false;
  if (s->clipMask || (spec.antialias && (segment || !spec.filled)) || w < 1 || h < 1) return false;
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
  else if (spec.filled) *result = RasterizePolygonTarget(&t, spec.points, spec.count, 0, 0);
  else *result = RasterizePolygonTarget(&t, spec.points, spec.count, 0, thickness < 1 ? 1 : thickness);
  return true;
}

}  // namespace

int32_t PaintShape(const zvPaintSpec& spec) {
  zvPlotState s;
  memset(&s, 0, sizeof s);
  s.limitWidth = INT32_MAX;
  s.limitHeight = INT32_MAX;
  if (spec.mask) {
    s.maskPlane = spec.mask->Planes[0];
    s.maskBytesPerRow = spec.mask->BytesPerRow;
    Narrow(&s, spec.mask->Width, spec.mask->Height);
  }
  if (spec.alpha) {
    s.alphaPlane = spec.alpha->Planes[0];
    s.alphaBytesPerRow = spec.alpha->BytesPerRow;
    Narrow(&s, spec.alpha->Width, spec.alpha->Height);
  }
  zvLockedPixels lock(spec.bitmap), textureLock(spec.texture);
  if (spec.bitmap) {
    if (!lock.lockHandle) return 0;
    s.pixels = lock.base;
    s.rowPixels = lock.rowPixels;
    s.bytesPerPixel = lock.bytesPerPixel;
    s.pixelFormat = lock.format;
    Narrow(&s, lock.width, lock.height);
  }
  s.color = spec.colour & 0xFFFFFF;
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
  if (spec.texture) {
    // The texture must have the destination's layout; pixels beyond its
    // size are never read.
    if (!textureLock.lockHandle || (spec.bitmap && textureLock.bytesPerPixel != lock.bytesPerPixel)) return 0;
    s.texturePixels = textureLock.base;
    s.textureRowPixels = textureLock.rowPixels;
    Narrow(&s, textureLock.width, textureLock.height);
  }
  int32_t transparency = spec.transparency < 0 ? 0 : spec.transparency > 255 ? 255 : spec.transparency;
  s.thickness = 1;
  s.weight = s.opacity = 255 - transparency;
  s.clearMaskBit = spec.maskValue;
  if (spec.clip) {
    s.clipOn = 1;
    s.clipX = spec.clip->x;
    s.clipY = spec.clip->y;
    s.clipWidth = spec.clip->width;
    s.clipHeight = spec.clip->height;
    s.clipMask = spec.clip->mask;
    s.clipMaskBytesPerRow = spec.clip->maskBytesPerRow;
  }
  if (s.limitWidth == INT32_MAX) s.limitWidth = s.limitHeight = 0;  // nothing to draw into

  int32_t result = 0;
  if (const zvSegment* l = spec.segment; l && spec.thickness <= 1) {
    if (spec.antialias) DrawWuLine(&s, l->x1, l->y1, l->x2, l->y2);
    else DrawThickLine(&s, l->x1, l->y1, l->x2, l->y2);
  } else if ((spec.segment || (spec.points && spec.count > 0)) &&
             !DrawDirect(&s, spec, &result)) {
    if (zvCoverageMask* cover = AcquireCoverageScratch(spec.width, spec.height)) {
      int32_t box[4];
      DrawnBox(spec, box);
      result = Rasterize(cover, spec);
      // Only the box can hold coverage: composite that part.
      if (result == 0)
        CompositeCoverage(cover->data + (size_t)box[1] * cover->rowStep + box[0], spec.x + box[0],
                          spec.y + box[1], &s, box[2] - box[0] + 1, box[3] - box[1] + 1, cover->rowStep,
                          !spec.antialias);
      ReturnCoverageScratch(cover, box[0], box[1], box[2], box[3]);
    } else if (spec.width > 0 && spec.height > 0) {
      result = ZV_ERR_OUT_OF_MEMORY;  // a mask of that size cannot be had: nothing drawn
    }
  }
  return result;
}
