// RasterizeShape: outlines, edge, rotation, shadow place and picture size of
// one shape. Everything is first worked out in the shape's own frame, whose
// origin is the top left corner of the unrotated shape at (x0, y0), then
// moved into the picture.
#include <algorithm>
#include <cmath>

#include "base/error_codes.h"
#include "gfx/bitmap.h"
#include "gfx/shape.h"

namespace {

// Kinds listed here get no RotatePoints pass in RasterizeShape when rotated. Every other kind is
// rotated after its outline is built.
bool TurnedByOutline(int32_t kind, int32_t roundness) {
  return kind == SHAPE_CIRCLE || kind == SHAPE_ELLIPSE || kind == SHAPE_ARC || (kind == SHAPE_BOX && roundness != 0);
}

struct Box {
  double x0, y0, x1, y1;
  // An empty box takes the first extended point as both corners.
  bool empty;
};

void Extend(Box* b, const zvPointD* p, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    if (b->empty) {
      *b = Box{p[i].x, p[i].y, p[i].x, p[i].y, false};
      continue;
    }
    b->x0 = std::min(b->x0, p[i].x);
    b->y0 = std::min(b->y0, p[i].y);
    b->x1 = std::max(b->x1, p[i].x);
    b->y1 = std::max(b->y1, p[i].y);
  }
}

// Checked before the extents are cast to 32-bit integers.
bool Fits32(double v) { return v >= -2147483647.0 && v <= 2147483647.0; }

bool AllFinite(const zvPointD* p, int32_t n) {
  for (int32_t i = 0; i < n; i++)
    if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
  return true;
}

}  // namespace

int32_t RasterizeShape(zvShape* shape, const zvDrawStyle* style, int32_t x0, int32_t y0, zvShapeOutlines* out) {
  // These buffers are static, so each call overwrites them and calls must not overlap. Results are
  // copied into out before returning.
  static zvPointD shapePts[SHAPE_MAX_POINTS], edgePts[SHAPE_MAX_POINTS];
  int32_t w = shape->width, h = shape->height;
  if (w < 1 || h < 1) return ZV_ERR_WRONG_USAGE;
  bool filled = style->fillStyle != FILLNONE;
  // Edge and shadow exist only for filled shapes, and both are clamped to 1..64 pixels.
  int32_t e = filled && (style->formStyle & FORM_EDGE) ? std::clamp(style->edgeSize, 1, 64) : 0;
  int32_t s = filled && (style->formStyle & FORM_SHADOW) ? std::clamp(style->shadowDistance, 1, 64) : 0;
  // Normalises any direction into 0..7, negatives included, so -1 gives 7.
  int32_t d = ((style->shadowDirection % 8) + 8) % 8;
  // The edge grows the shape by e on every side, so the grown size is checked before any outline
  // is built.
  if ((int64_t)w + 2 * e > ZV_BITMAP_MAX_SIDE || (int64_t)h + 2 * e > ZV_BITMAP_MAX_SIDE) return ZV_ERR_OUT_OF_MEMORY;

  shape->fill = style->fillStyle;
  shape->edgeOn = e > 0;
  shape->edgeWidth = e;
  shape->edgeRGB = style->edgeColor & 0xFFFFFF;
  // The colour's top byte is the transparency and its low 24 bits are the colour.
  shape->edgeTransparency = (int32_t)(style->edgeColor >> 24);
  shape->shadowOn = s > 0;
  shape->shadowDistance = s;
  shape->shadowDirection = d;
  shape->shadowRGB = style->shadowColor & 0xFFFFFF;
  shape->shadowTransparency = (int32_t)(style->shadowColor >> 24);
  shape->antialias = (style->formStyle & FORM_ANTIALIAS) != 0;

  int32_t n = BuildShapeOutline(shape, w, h, shapePts);
  if (n < 1) return ZV_ERR_WRONG_USAGE;
  int32_t en = 0;
  if (e > 0) {
    if (shape->kind == SHAPE_POLYGON) {
      en = OffsetPolygon(shapePts, n, e, edgePts);
    } else {
      // Non-polygon edges are the same outline built e larger on each side, with every point then
      // moved back by e. For example, w 100 and e 4 build it 108 wide and shift each point by -4.
      en = BuildShapeOutline(shape, w + 2 * e, h + 2 * e, edgePts);
      for (int32_t i = 0; i < en; i++) {
        edgePts[i].x -= e;
        edgePts[i].y -= e;
      }
    }
  }
  if (shape->rotation != 0 && !TurnedByOutline(shape->kind, shape->roundness)) {
    RotatePoints(shape->rotation, w, h, shapePts, n, 0, nullptr, nullptr, nullptr, nullptr);
    if (en) RotatePoints(shape->rotation, w, h, edgePts, en, 0, nullptr, nullptr, nullptr, nullptr);
  }
  // Non-finite points are rejected before any integer cast.
  if (!AllFinite(shapePts, n) || !AllFinite(edgePts, en)) return ZV_ERR_WRONG_USAGE;
  Box shapeBox = {0, 0, 0, 0, true}, outer = {0, 0, 0, 0, true};
  Extend(&shapeBox, shapePts, n);
  outer = shapeBox;
  Extend(&outer, edgePts, en);
  // outer spans the shape and its edge and sizes the picture; shapeBox covers only the shape
  // itself.
  if (!Fits32(outer.x0) || !Fits32(outer.y0) || !Fits32(outer.x1) || !Fits32(outer.y1)) return ZV_ERR_OUT_OF_MEMORY;

  // The shadow: the picture grows by s across the direction's axis, the shape
  // moves s right for the western and s down for the northern directions and
  // its copy s right for the eastern and s down for the southern ones.
  bool growW = d != SHDWNORTH && d != SHDWSOUTH, growH = d != SHDWEAST && d != SHDWWEST;
  int32_t moveX = s && (d == SHDWSOUTHWEST || d == SHDWWEST || d == SHDWNORTHWEST) ? s : 0;
  int32_t moveY = s && (d == SHDWNORTHWEST || d == SHDWNORTH || d == SHDWNORTHEAST) ? s : 0;
  int32_t copyX = s && (d == SHDWNORTHEAST || d == SHDWEAST || d == SHDWSOUTHEAST) ? s : 0;
  int32_t copyY = s && (d == SHDWSOUTHEAST || d == SHDWSOUTH || d == SHDWSOUTHWEST) ? s : 0;

  // Pixel counts include both ends, hence the +1; the double difference is truncated.
  int64_t outerW = (int64_t)(outer.x1 - outer.x0) + 1, outerH = (int64_t)(outer.y1 - outer.y0) + 1;
  int64_t pictureW = outerW + (s && growW ? s : 0), pictureH = outerH + (s && growH ? s : 0);
  // originX moves the leftmost point of shape or edge to column moveX. The picture's top left then
  // sits at x0 - originX in the target.
  int64_t originX = (int64_t)-outer.x0 + moveX, originY = (int64_t)-outer.y0 + moveY;
  int64_t px = (int64_t)x0 - originX, py = (int64_t)y0 - originY;
  if (!BitmapSizeAllowed(pictureW, pictureH) || px < INT32_MIN || px > INT32_MAX || py < INT32_MIN ||
      py > INT32_MAX)
    return ZV_ERR_OUT_OF_MEMORY;

  shape->shapeWidth = (int32_t)(shapeBox.x1 - shapeBox.x0) + 1;
  shape->shapeHeight = (int32_t)(shapeBox.y1 - shapeBox.y0) + 1;
  shape->outerWidth = (int32_t)outerW;
  shape->outerHeight = (int32_t)outerH;
  shape->pictureWidth = (int32_t)pictureW;
  shape->pictureHeight = (int32_t)pictureH;
  shape->pictureX = (int32_t)px;
  shape->pictureY = (int32_t)py;
  shape->shapeX = (int32_t)(originX + shapeBox.x0);
  shape->shapeY = (int32_t)(originY + shapeBox.y0);

  for (int32_t i = 0; i < n; i++)
    out->outline[i] = zvPoint{(int32_t)(shapePts[i].x + originX), (int32_t)(shapePts[i].y + originY)};
  out->outlineCount = n;
  for (int32_t i = 0; i < en; i++)
    out->edge[i] = zvPoint{(int32_t)(edgePts[i].x + originX), (int32_t)(edgePts[i].y + originY)};
  out->edgeCount = en;
  out->shadowDX = copyX - moveX;
  // The shadow copy's offset from the shape: SHDWNORTHWEST with s 5 moves the shape by (5, 5) and
  // gives (-5, -5).
  out->shadowDY = copyY - moveY;
  return 0;
}
