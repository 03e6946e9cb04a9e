// Box, Plot, Line, ReadPixel and Cls: the commands that draw or read points
// and lines of the target directly, and the box.
#include <algorithm>
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/colour.h"
#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "gfx/shape.h"
#include "libs/draw/draw_commands.h"
#include "libs/draw/draw_target_access.h"
#include "objects/bgpic_button.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/object_types.h"
#include "objects/sprite_store.h"
#include "platform/display/display_host.h"
#include "player/runtime.h"
#include "vm/api.h"

namespace {

uint32_t Colour(VmThread* L, int index) { return (uint32_t)GetOptionalIntArg(L, index, 0); }

// The bit a mask target gets: set for MASKVISIBLE, clear for MASKINVISIBLE.
bool MaskTargetBit() { return MaskMode == MASKVISIBLE; }

// Sets the rectangle, cut to the clip box, in the selected mask or alpha
// channel to the value the target takes.
void FillPlaneBox(int64_t x, int64_t y, int64_t w, int64_t h, const zvPlotClip& clip) {
  int64_t x1 = std::max<int64_t>(x, clip.x), y1 = std::max<int64_t>(y, clip.y);
  int64_t x2 = std::min<int64_t>(x + w, (int64_t)clip.x + clip.width);
  int64_t y2 = std::min<int64_t>(y + h, (int64_t)clip.y + clip.height);
  if (x2 <= x1 || y2 <= y1 || DrawTarget.targetBitmap == nullptr) return;
  int32_t value = DrawTarget.targetKind == OBJ_MASK ? (MaskTargetBit() ? 1 : 0) : AlphaIntensity;
  FillRectPen(DrawTarget.targetBitmap, (int32_t)x1, (int32_t)y1, (int32_t)(x2 - x1), (int32_t)(y2 - y1), value);
}

// The box of a closed outline, moved by (dx, dy).
void OutlineBox(const zvPoint* points, int32_t count, int64_t dx, int64_t dy, int64_t box[4]) {
  int64_t minX = points[0].x, minY = points[0].y, maxX = minX, maxY = minY;
  for (int32_t i = 1; i < count; i++) {
    minX = std::min<int64_t>(minX, points[i].x);
    minY = std::min<int64_t>(minY, points[i].y);
    maxX = std::max<int64_t>(maxX, points[i].x);
    maxY = std::max<int64_t>(maxY, points[i].y);
  }
  box[0] = minX + dx;
  box[1] = minY + dy;
  box[2] = maxX - minX + 1;
  box[3] = maxY - minY + 1;
}

// A plain box into a selected mask or alpha channel: its shadow and then the
// box (its outline without a fill; with an edge, the edge's rectangle in the
// box's place) are set straight in the plane with the inverse of MaskMode or
// with AlphaIntensity (nothing at all for VANILLACOPY). The colours and
// their transparency play no part. The rectangles lie where the shape
// renderer puts them.
int32_t BoxIntoPlane(zvShape* s, const zvPlotClip& clip) {
  static zvShapeOutlines lines;
  int32_t x0 = ResolveX(s->x, s->width, 0), y0 = ResolveY(s->y, s->height, 0);
  if (int32_t err = RasterizeShape(s, &DrawStyle, x0, y0, &lines)) return err;
  if (DrawTarget.targetKind == OBJ_ALPHACHANNEL && AlphaIntensity == VANILLACOPY) return 0;
  if (lines.outlineCount < 1) return 0;
  int64_t px = s->pictureX, py = s->pictureY;
  int64_t box[4];
  if (s->shadowOn) {
    if (lines.edgeCount > 0) OutlineBox(lines.edge, lines.edgeCount, px + lines.shadowDX, py + lines.shadowDY, box);
    else OutlineBox(lines.outline, lines.outlineCount, px + lines.shadowDX, py + lines.shadowDY, box);
    FillPlaneBox(box[0], box[1], box[2], box[3], clip);
  }
  if (s->edgeOn && lines.edgeCount > 0) {
    OutlineBox(lines.edge, lines.edgeCount, px, py, box);
    FillPlaneBox(box[0], box[1], box[2], box[3], clip);
    return 0;
  }
  OutlineBox(lines.outline, lines.outlineCount, px, py, box);
  if (DrawStyle.fillStyle != FILLNONE) {
    FillPlaneBox(box[0], box[1], box[2], box[3], clip);
    return 0;
  }
  FillPlaneBox(box[0], box[1], box[2], 1, clip);
  FillPlaneBox(box[0], box[1] + box[3] - 1, box[2], 1, clip);
  FillPlaneBox(box[0], box[1], 1, box[3], clip);
  FillPlaneBox(box[0] + box[2] - 1, box[1], 1, box[3], clip);
  return 0;
}

}  // namespace

VmCommandResult DrawBox(VmThread* L) {
  CheckArgCount(L, 4, 7);
  zvShape s = {};
  s.kind = SHAPE_BOX;
  s.x = CheckIntArg(L, 1);
  s.y = CheckIntArg(L, 2);
  s.width = CheckIntArg(L, 3);
  s.height = CheckIntArg(L, 4);
  s.color = Colour(L, 5);
  s.roundness = GetOptionalIntArg(L, 6, 0);
  s.rotation = GetOptionalIntArg(L, 7, 0);
  if (s.width < 1 || s.height < 1) return ZV_ERR_WRONG_USAGE;
  bool plainBox = s.roundness == 0 && s.rotation == 0 && !(DrawStyle.formStyle & FORM_ANTIALIAS) &&
                  !(DrawStyle.fillStyle == FILLNONE && DrawStyle.outlineWidth > 1);
  if (plainBox) {
    if (int32_t err = PrepareDrawing()) return err;
    int32_t kind = DrawTarget.targetKind;
    zvPlotClip clip;
    if ((kind == OBJ_MASK || kind == OBJ_ALPHACHANNEL) && DrawClipBox(&clip) && !clip.mask)
      return BoxIntoPlane(&s, clip);
  }
  // Any other box is drawn as a picture of its rectangles (shadow, edge,
  // box); on a brush or the display that covers the pixels the rectangles
  // would.
  return DrawShape(&s);
}

// True when the point lies on a set mask bit of a sprite shown on the
// current target: a point there is not drawn (a sprite without a mask does
// not hide it).
static bool UnderSpriteMask(int32_t x, int32_t y) {
  if (CurrentTarget == nullptr) return false;
  return ForEachSpriteOver(CurrentTarget, x, y, 1, 1, [&](const zvSpriteInstance* i) {
    const zvPlane* m = i->mask;
    return m != nullptr && MaskBit(m->Planes[0] + (size_t)(y - i->y) * m->BytesPerRow, x - i->x);
  });
}

VmCommandResult DrawPlot(VmThread* L) {
  CheckArgCount(L, 2, 3);
  int32_t x = CheckIntArg(L, 1), y = CheckIntArg(L, 2);
  uint32_t colour = Colour(L, 3);
  if (DrawTarget.layersOn) return ZV_ERR_LAYERS_ENABLED;
  if (int32_t err = PrepareDrawing()) return err;
  x = ResolveX(x, 1, 0);
  y = ResolveY(y, 1, 0);
  zvPlotClip clip;
  if (!DrawClipBox(&clip) || !InDrawClip(&clip, x, y) || UnderSpriteMask(x, y)) return 0;
  zvBitmap* target = DrawTarget.targetBitmap;
  switch (DrawTarget.targetKind) {
    case OBJ_BRUSH:
      PlotPixel(target, x, y, colour & 0xFFFFFF, 0);
      break;
    case OBJ_MAINWINDOW: {
      uint32_t c = colour & 0xFFFFFF;
      int32_t t = (int32_t)(colour >> 24);
      if (t && DisplayBackStore) c = MixColor(ReadPixelColor(DisplayBackStore, x, y, 0), c, 255 - t);
      PlotPixel(nullptr, x, y, c, 0);
      PlotPixel(DisplayBackStore, x, y, c, 0);
      break;
    }
    case OBJ_MASK:
      if (target && x < target->Width && y < target->Height)
        SetMaskBit(target->Planes[0] + (size_t)y * target->BytesPerRow, x, MaskTargetBit());
      break;
    case OBJ_ALPHACHANNEL:
      if (target && AlphaIntensity != VANILLACOPY && x < target->Width && y < target->Height)
        target->Planes[0][(size_t)y * target->BytesPerRow + x] = (uint8_t)AlphaIntensity;
      break;
    default:
      break;
  }
  return 0;
}

VmCommandResult DrawReadPixel(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t x = ResolveX(CheckIntArg(L, 1), 1, 0), y = ResolveY(CheckIntArg(L, 2), 1, 0);
  zvPlotClip clip;
  if (!DrawClipBox(&clip) || !InDrawClip(&clip, x, y)) return ZV_ERR_PIXEL_RANGE;
  const zvBitmap* target = DrawTarget.targetBitmap;
  double value = 0;
  switch (DrawTarget.targetKind) {
    case OBJ_BGPIC: {
      // The picture as it is composed with its layers (its own pixels when
      // nothing could be composed).
      uint64_t composed = RedrawRectCount;
      RedrawRect(CurrentTarget, x, y, 1, 1, 0);
      value = ReadPixelColor(RedrawRectCount != composed ? RedrawBitmap : CurrentTarget->bitmap, x, y, 0);
      break;
    }
    case OBJ_BRUSH:
      value = ReadPixelColor(target, x, y, 0);
      break;
    case OBJ_MAINWINDOW:
      value = ReadPixelColor(DisplayBackStore, x, y, 0);
      break;
    case OBJ_MASK:
      value = !target || x >= target->Width || y >= target->Height
                  ? 1
                  : MaskBit(target->Planes[0] + (size_t)y * target->BytesPerRow, x);
      break;
    case OBJ_ALPHACHANNEL:
      value = !target || x >= target->Width || y >= target->Height
                  ? 255
                  : target->Planes[0][(size_t)y * target->BytesPerRow + x];
      break;
    default:
      break;
  }
  VmPushNumber(L, value);
  return 1;
}

VmCommandResult DrawCls(VmThread* L) {
  CheckArgCount(L, 0, 1);
  uint32_t colour = Colour(L, 1);
  if (int32_t err = PrepareDrawing()) return err;
  zvBGPic* t = CurrentTarget;
  if (!t) return 0;
  zvBitmap* target = DrawTarget.targetBitmap;
  switch (DrawTarget.targetKind) {
    case OBJ_MAINWINDOW:
    case OBJ_BGPIC:
      // With layers on the target's layers go; without, its sprites go and
      // the display shows the background picture again.
      if (DrawTarget.layersOn) {
        FreeAllLayerButtons(L, t);
        FreeBGPicLayers(t, 1);
      } else if (DrawTarget.targetKind == OBJ_MAINWINDOW) {
        RemoveAllSpriteInstances(0);
      }
      if (!DrawTarget.layersOn && DisplayBackStore && t->bitmap)
        BlitBitmap(t->bitmap, 0, 0, DisplayBackStore, 0, 0, t->width, t->height);
      if (DrawTarget.targetKind == OBJ_MAINWINDOW) RedrawDisplay(L);
      break;
    case OBJ_BRUSH:
      FillRectRGB(target, 0, 0, t->width, t->height, colour & 0xFFFFFF);
      break;
    case OBJ_MASK:
      FillRectPen(target, 0, 0, t->width, t->height, MaskTargetBit() ? 1 : 0);
      break;
    case OBJ_ALPHACHANNEL:
      if (AlphaIntensity != VANILLACOPY) FillRectPen(target, 0, 0, t->width, t->height, AlphaIntensity);
      break;
    default:
      break;
  }
  return 0;
}

namespace {

// Liang-Barsky: the part of the segment inside the box, rounded; false when
// none.
bool ClipSegment(const zvPlotClip& c, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  double ax = *x1, ay = *y1, dx = (double)*x2 - *x1, dy = (double)*y2 - *y1;
  double t0 = 0, t1 = 1;
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return false;
      if (r < t1) t1 = r;
    }
    return true;
  };
  double left = c.x, top = c.y, right = (double)c.x + c.width - 1, bottom = (double)c.y + c.height - 1;
  if (!edge(-dx, ax - left) || !edge(dx, right - ax) || !edge(-dy, ay - top) || !edge(dy, bottom - ay)) return false;
  *x2 = (int32_t)std::lround(ax + t1 * dx);
  *y2 = (int32_t)std::lround(ay + t1 * dy);
  *x1 = (int32_t)std::lround(ax + t0 * dx);
  *y1 = (int32_t)std::lround(ay + t0 * dy);
  return true;
}

// True when a sprite of the current target overlaps the segment's box.
bool SegmentUnderSprite(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (CurrentTarget == nullptr) return false;
  int32_t left = std::min(x1, x2), top = std::min(y1, y2), right = std::max(x1, x2), bottom = std::max(y1, y2);
  for (const zvSpriteInstance* i = CurrentTarget->sprites; i != nullptr; i = i->next) {
    if (i->x <= right && left < (int64_t)i->x + i->width && i->y <= bottom && top < (int64_t)i->y + i->height)
      return true;
  }
  return false;
}

}  // namespace

VmCommandResult DrawLine(VmThread* L) {
  CheckArgCount(L, 4, 6);
  int32_t x1 = CheckIntArg(L, 1), y1 = CheckIntArg(L, 2), x2 = CheckIntArg(L, 3), y2 = CheckIntArg(L, 4);
  uint32_t colour = Colour(L, 5);
  int32_t thickness = GetOptionalIntArg(L, 6, 1);
  if (int32_t err = PrepareDrawing()) return err;
  if (thickness <= 0) thickness = 1;
  x1 = ResolveX(x1, 1, 0);
  y1 = ResolveY(y1, 1, 0);
  x2 = ResolveX(x2, 1, 0);
  y2 = ResolveY(y2, 1, 0);
  zvPlotClip clip;
  if (!DrawClipBox(&clip)) return 0;
  uint32_t rgb = colour & 0xFFFFFF;
  int32_t t = (int32_t)(colour >> 24);
  bool antialias = DrawStyle.formStyle & FORM_ANTIALIAS;
  int32_t kind = DrawTarget.targetKind;
  zvBitmap* target = DrawTarget.targetBitmap;

  if (kind == OBJ_MAINWINDOW && !DrawTarget.layersOn && t == 0 && !antialias && thickness == 1 && !clip.mask) {
    if (!ClipSegment(clip, &x1, &y1, &x2, &y2)) return 0;
    // A line under a sprite goes the long way, which keeps the sprite on top.
    if (!SegmentUnderSprite(x1, y1, x2, y2)) {
      DrawLineRGB(nullptr, x1, y1, x2, y2, rgb);
      DrawLineRGB(DisplayBackStore, x1, y1, x2, y2, rgb);
      return 0;
    }
  }
  if (thickness == 1 && (kind == OBJ_BRUSH || kind == OBJ_MASK || kind == OBJ_ALPHACHANNEL)) {
    zvSegment seg = {x1, y1, x2, y2};
    if (kind == OBJ_BRUSH)
      PaintShape({.bitmap = target, .colour = rgb, .transparency = t, .clip = &clip, .segment = &seg,
                  .antialias = antialias});
    else if (kind == OBJ_MASK)
      PaintShape({.colour = rgb, .maskValue = MaskTargetBit() ? 0 : 1, .mask = target, .clip = &clip,
                  .segment = &seg});
    else
      PaintShape({.colour = rgb, .transparency = AlphaIntensity == VANILLACOPY ? 0 : 255 - AlphaIntensity,
                  .alpha = target, .clip = &clip, .segment = &seg,
                  .antialias = antialias && AlphaIntensity == VANILLACOPY});
    return 0;
  }
  // A picture of the segment's box (grown for thick and antialiased lines).
  int64_t left = std::min(x1, x2), top = std::min(y1, y2);
  int64_t w = std::llabs((int64_t)x2 - x1) + 1, h = std::llabs((int64_t)y2 - y1) + 1;
  if (thickness >= 2) {
    w += thickness;
    h += thickness;
    left -= thickness / 2;
    top -= thickness / 2;
    if (antialias) {
      w += 5;
      h += 5;
      left -= 2;
      top -= 2;
    }
  }
  if (!BitmapSizeAllowed(w, h) || left < INT32_MIN || top < INT32_MIN) return ZV_ERR_OUT_OF_MEMORY;
  zvShapePicture picture = {};
  zvOwnedShapePicture pending(&picture);  // freed on every failure
  picture.bitmap = AllocFriendBitmap((int32_t)w, (int32_t)h);
  if (t > 0 || antialias) picture.alpha = AllocChunkyPlane((int32_t)w, (int32_t)h, 1);
  else picture.mask = AllocMaskPlane(picture.bitmap, (int32_t)w, (int32_t)h, 1);
  if (!picture.bitmap || (!picture.alpha && !picture.mask)) return ZV_ERR_OUT_OF_MEMORY;
  zvSegment seg = {(int32_t)(x1 - left), (int32_t)(y1 - top), (int32_t)(x2 - left), (int32_t)(y2 - top)};
  zvPlotClip inside = {0, 0, (int32_t)w, (int32_t)h, nullptr, 0};
  if (int32_t err = PaintShape({.width = (int32_t)w, .height = (int32_t)h, .bitmap = picture.bitmap, .colour = rgb,
                                .transparency = t, .mask = picture.mask, .alpha = picture.alpha, .clip = &inside,
                                .segment = &seg, .thickness = thickness, .antialias = antialias}))
    return DrawingError(err);
  pending.release();  // placed, or freed by PlaceDrawnPicture
  return PlaceDrawnPicture(OBJ_LINE, (int32_t)left, (int32_t)top, &picture);
}
