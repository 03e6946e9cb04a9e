// RenderShapePicture: the drawing half of DrawShape. Without antialiasing the
// outlines go through the plotter; antialiased fills are rasterised into
// coverage masks and composited with BltAlphaChannel and CombineAlpha.
#include <algorithm>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "gfx/colour_ops.h"
#include "gfx/coverage_mask.h"
#include "gfx/plane.h"
#include "gfx/plotter.h"
#include "gfx/shape.h"

namespace {

// Adds the same offset to every point, keeping outlines in picture coordinates when the picture
// moves.
void Move(zvPoint* p, int32_t n, int32_t dx, int32_t dy) {
  for (int32_t i = 0; i < n; i++) {
    p[i].x += dx;
    p[i].y += dy;
  }
}

// Cuts the picture (at pictureX, pictureY, w x h) down to its part inside
// the reach and its margin, at least one pixel of it, and moves the outlines
// along.
void ClipToReach(zvShape* shape, const zvShapeReach* reach, zvShapeOutlines* lines, int64_t* w, int64_t* h) {
  const int64_t m = SHAPE_REACH_MARGIN;
  // Keeps only the columns from the later of the picture's left and the reach's left margin to the
  // earlier of the two right ends.
  int64_t x0 = std::max<int64_t>(shape->pictureX, reach->x - m), y0 = std::max<int64_t>(shape->pictureY, reach->y - m);
  int64_t x1 = std::min<int64_t>(shape->pictureX + *w, (int64_t)reach->x + reach->width + m);
  int64_t y1 = std::min<int64_t>(shape->pictureY + *h, (int64_t)reach->y + reach->height + m);
  // dx is capped at w - 1 and the new width is floored at 1, so even a picture wholly outside the
  // reach keeps one pixel.
  int64_t dx = std::min<int64_t>(x0 - shape->pictureX, *w - 1), dy = std::min<int64_t>(y0 - shape->pictureY, *h - 1);
  *w = std::max<int64_t>(x1 - shape->pictureX - dx, 1);
  *h = std::max<int64_t>(y1 - shape->pictureY - dy, 1);
  shape->pictureX += (int32_t)dx;
  shape->pictureY += (int32_t)dy;
  // Moving the picture right by dx moves the shape and every outline point left by dx inside it,
  // so nothing shifts in the target.
  shape->shapeX -= (int32_t)dx;
  shape->shapeY -= (int32_t)dy;
  Move(lines->outline, lines->outlineCount, (int32_t)-dx, (int32_t)-dy);
  Move(lines->edge, lines->edgeCount, (int32_t)-dx, (int32_t)-dy);
}

struct Coverage {
  zvCoverageMask* mask = nullptr;
  zvPlane* plane = nullptr;
  ~Coverage() {
    FreePlane(plane);
    ReleaseCoverageMask(mask);
  }
  // 0, 1000 without memory, or the rasteriser's error.
  int32_t Make(const zvPoint* points, int32_t count, int32_t w, int32_t h) {
    mask = CreateCoverageMask(w, h);
    if (!mask) return ZV_ERR_OUT_OF_MEMORY;
    // The plane is a header over the mask's own rows, so blits read the rasteriser's output
    // directly. The destructor frees this header before the mask it points into.
    plane = WrapPlane(mask->data, w, h, mask->rowStep);
    if (!plane) return ZV_ERR_OUT_OF_MEMORY;
    return RasterizePolygonMask(mask, points, count, 1, 0);
  }
};

struct Painter {
  zvShapePicture* pic;
  int32_t w, h, thickness;
  bool filled;
  // Every call paints the whole picture at origin 0 with no clip or segment. Only the outline,
  // colour, transparency, texture and antialias flag change.
  int32_t Paint(const zvPoint* points, int32_t count, uint32_t rgb, int32_t t, zvBitmap* texture, int32_t antialias) {
    return PaintShape({.width = w, .height = h, .bitmap = pic->bitmap, .points = points, .count = count,
                       .colour = rgb, .transparency = t, .filled = filled, .mask = pic->mask, .alpha = pic->alpha,
                       .texture = texture, .thickness = thickness, .antialias = antialias});
  }
};

}  // namespace

void FreeShapePicture(zvShapePicture* picture) {
  if (!picture) return;
  DisposeBitmap(picture->bitmap);
  FreeMaskPlane(picture->mask);
  FreePlane(picture->alpha);
  // Zeroing leaves no pointer to freed memory in the caller's struct.
  memset(picture, 0, sizeof *picture);
}

int32_t RenderShapePicture(zvShape* shape, const zvDrawStyle* style, int32_t x0, int32_t y0, zvShapePicture* out,
                           const zvShapeReach* reach) {
  // These static buffers are shared by all calls, so a second call overwrites the outlines of the
  // first.
  static zvShapeOutlines lines;
  static zvPoint shadow[SHAPE_MAX_POINTS];
  // Emptying out means any early return leaves a picture with no allocations.
  memset(out, 0, sizeof *out);
  int32_t err = RasterizeShape(shape, style, x0, y0, &lines);
  if (err) return err;
  uint32_t rgb = shape->color & 0xFFFFFF;
  int32_t t = (int32_t)(shape->color >> 24);
  bool filled = style->fillStyle != FILLNONE;
  int32_t outline = style->outlineWidth < 1 ? 1 : style->outlineWidth;
  int64_t w = shape->pictureWidth, h = shape->pictureHeight;
  // Antialiasing and a thick outline each need their own margin; a thick
  // antialiased outline needs both.
  int32_t grow = 0, shift = 0;
  // Antialiasing adds 5 pixels and moves the content 2 in. A 6-pixel unfilled outline adds 6 and 3
  // more, giving grow 11 and shift 5.
  if (shape->antialias) {
    grow = 5;
    shift = 2;
  }
  if (!filled && outline > 1) {
    grow += outline;
    shift += outline / 2;
  }
  w += grow;
  h += grow;
  if (!BitmapSizeAllowed(w, h)) return ZV_ERR_OUT_OF_MEMORY;
  // The picture moves up-left by shift while the shape and its outlines move down-right inside it,
  // so in the target they stay put.
  shape->pictureX -= shift;
  shape->pictureY -= shift;
  shape->shapeX += shift;
  shape->shapeY += shift;
  Move(lines.outline, lines.outlineCount, shift, shift);
  Move(lines.edge, lines.edgeCount, shift, shift);
  if (reach) ClipToReach(shape, reach, &lines, &w, &h);
  shape->pictureWidth = (int32_t)w;
  shape->pictureHeight = (int32_t)h;

  zvOwnedShapePicture pending(out);  // freed again on every failure
  out->bitmap = AllocFriendBitmap((int32_t)w, (int32_t)h);
  // Any transparency or antialiasing needs per-pixel alpha; otherwise a 1-bit mask as wide as the
  // bitmap is enough.
  bool needAlpha = t > 0 || shape->antialias || (shape->edgeOn && shape->edgeTransparency) ||
                   (shape->shadowOn && shape->shadowTransparency);
  if (needAlpha) out->alpha = AllocChunkyPlane((int32_t)w, (int32_t)h, 1);
  else out->mask = AllocMaskPlane(out->bitmap, (int32_t)w, (int32_t)h, 1);
  zvOwnedBitmap held;  // the fill
  zvBitmap* fill = nullptr;
  if (out->bitmap && (out->alpha || out->mask) &&
      (style->fillStyle == FILLGRADIENT || style->fillStyle == FILLTEXTURE)) {
    // Always of the picture's size, so that every read of it stays inside.
    held.reset(AllocFriendBitmap((int32_t)w, (int32_t)h));
    fill = held.get();
    if (fill) {
      int32_t fx = shape->shapeX, fy = shape->shapeY, fw = shape->shapeWidth, fh = shape->shapeHeight;
      // Uses the same 2-pixel shift and 5-pixel growth as the antialias margin, so the gradient or
      // tile covers the soft border.
      if (shape->antialias) {
        fx -= 2;
        fy -= 2;
        fw += 5;
        fh += 5;
      }
      if (style->fillStyle == FILLGRADIENT)
        DrawGradient(fill, fx, fy, fw, fh, style->gradientStart, style->gradientEnd, style->gradientAngle);
      else
        TileBrush(fill, fx, fy, fw, fh, style->textureBrush);
    }
  }
  // Any failed allocation returns here, and pending then frees whatever part of out was made.
  if (!out->bitmap || (!out->alpha && !out->mask) ||
      ((style->fillStyle == FILLGRADIENT || style->fillStyle == FILLTEXTURE) && !fill))
    return ZV_ERR_OUT_OF_MEMORY;

  // The shadow copies the edge when there is one and the outline otherwise, offset by the shadow
  // delta.
  const zvPoint* behind = lines.edgeCount ? lines.edge : lines.outline;
  int32_t behindCount = lines.edgeCount ? lines.edgeCount : lines.outlineCount;
  for (int32_t i = 0; i < behindCount; i++)
    shadow[i] = zvPoint{behind[i].x + lines.shadowDX, behind[i].y + lines.shadowDY};
  Painter painter = {out, (int32_t)w, (int32_t)h, outline, filled};
  int32_t iw = (int32_t)w, ih = (int32_t)h;

  // Painted back to front: shadow, then edge, then the shape over both. Only the shape takes the
  // fill and the antialias flag.
  if (!shape->antialias || !filled) {
    int32_t err = 0;
    if (shape->shadowOn) err = painter.Paint(shadow, behindCount, shape->shadowRGB, shape->shadowTransparency, nullptr, 0);
    if (!err && shape->edgeOn)
      err = painter.Paint(lines.edge, lines.edgeCount, shape->edgeRGB, shape->edgeTransparency, nullptr, 0);
    if (!err) err = painter.Paint(lines.outline, lines.outlineCount, rgb, t, fill, shape->antialias);
    // Success hands the allocations to the caller; on any error, pending frees them.
    if (!err) pending.release();
    return err;
  }

  // Antialiased fills through coverage planes.
  Coverage shapeCover, edgeCover, shadowCover;
  // Each mask is made only while no earlier one has failed. The first error is returned, and the
  // Coverage destructors free whatever was made.
  int32_t covered = shapeCover.Make(lines.outline, lines.outlineCount, iw, ih);
  if (covered == 0 && shape->edgeOn) covered = edgeCover.Make(lines.edge, lines.edgeCount, iw, ih);
  if (covered == 0 && shape->shadowOn) covered = shadowCover.Make(shadow, behindCount, iw, ih);
  if (covered != 0) return covered;
  zvBitmap* bm = out->bitmap;
  zvPlane* alpha = out->alpha;
  // Every blit covers the whole picture one to one and writes through the shared alpha plane.
  auto blit = [&](const Coverage& c, uint32_t colour, int32_t mode, int32_t intensity, zvBitmap* texture) {
    BltAlphaChannel({.coverage = c.plane, .destination = bm, .area = {.width = iw, .height = ih, .sourceWidth = iw,
                     .sourceHeight = ih, .destWidth = iw, .destHeight = ih}, .colour = colour, .mode = mode,
                     .destAlpha = alpha, .intensity = intensity, .texture = texture});
  };
  // Fully opaque parts combine with value 255, while transparency t uses the other mode with 255 -
  // t.
  auto combine = [&](const Coverage& c, int32_t transparency) {
    CombineAlpha({.source = c.plane, .destination = alpha, .area = {.width = iw, .height = ih, .sourceWidth = iw,
                  .sourceHeight = ih, .destWidth = iw, .destHeight = ih}, .mode = transparency ? 4 : 1,
                  .value = 255 - transparency});
  };
  if (shape->shadowOn) {
    blit(shadowCover, shape->shadowRGB, 0, 255, nullptr);
    combine(shadowCover, shape->shadowTransparency);
  }
  if (shape->edgeOn) {
    // Over a shadow, the edge's transparency goes into the blit intensity instead of a combine.
    if (shape->shadowOn) {
      blit(edgeCover, shape->edgeRGB, 2, 255 - shape->edgeTransparency, nullptr);
    } else {
      blit(edgeCover, shape->edgeRGB, 0, 255, nullptr);
      combine(edgeCover, shape->edgeTransparency);
    }
    // The shape then either blits straight when nothing is transparent, or first combines its
    // coverage into alpha with mode 2 and blits at intensity 255 - t. That blit is skipped when t
    // is 255.
    bool allOpaque = t == 0 && shape->edgeTransparency == 0 && (!shape->shadowOn || shape->shadowTransparency == 0);
    if (allOpaque) {
      blit(shapeCover, rgb, 1, 255, fill);
    } else {
      CombineAlpha({.source = shapeCover.plane, .destination = alpha, .area = {.width = iw, .height = ih,
                    .sourceWidth = iw, .sourceHeight = ih, .destWidth = iw, .destHeight = ih}, .mode = 2,
                    .value = 0});
      if (t < 255) blit(shapeCover, rgb, 2, 255 - t, fill);
    }
  } else if (shape->shadowOn) {
    blit(shapeCover, rgb, 2, 255, fill);
  } else {
    // On its own, the shape sets its alpha first and then paints its colour or fill through its
    // coverage.
    combine(shapeCover, t);
    blit(shapeCover, rgb, 0, 255, fill);
  }
  pending.release();
  return 0;
}
