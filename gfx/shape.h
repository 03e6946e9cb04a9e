// The shape renderer's geometry: outlines of boxes (plain, rounded), circles,
// ellipses, arcs (pie slices) and polygons, their rotation, the outer edge
// outline, the shadow's place and the size and position of the picture the
// shape is drawn into.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"
#include "gfx/draw_style.h"
#include "gfx/polygon.h"

enum : int32_t {
  SHAPE_BOX = 14,
  SHAPE_CIRCLE = 15,
  SHAPE_ELLIPSE = 16,
  SHAPE_POLYGON = 27,
  SHAPE_ARC = 31,
  SHAPE_MAX_POINTS = 1001  // a polygon's 1000 points and its closing point
};

struct zvPointD {
  double x, y;
};

struct zvShape {
  int32_t kind;
  int32_t x, y, width, height;
  int32_t arcStart, arcEnd;
  int32_t rotation;
  int32_t roundness;
  const zvPointD* points;
  int32_t pointCount;
  uint32_t color;
  int32_t clockwise;
  // Filled in by RasterizeShape.
  int32_t pictureX, pictureY;
  int32_t shapeX, shapeY;
  int32_t shapeWidth, shapeHeight;
  int32_t outerWidth, outerHeight;
  int32_t pictureWidth, pictureHeight;
  int32_t fill;
  int32_t edgeOn, edgeTransparency, edgeWidth;
  uint32_t edgeRGB;
  int32_t shadowOn, shadowTransparency, shadowDistance, shadowDirection;
  uint32_t shadowRGB;
  int32_t antialias;
};

// The outlines RasterizeShape makes, in picture coordinates. The shadow is
// the edge outline (or, without an edge, the shape outline) moved by
// (shadowDX, shadowDY).
struct zvShapeOutlines {
  zvPoint outline[SHAPE_MAX_POINTS];
  int32_t outlineCount;
  zvPoint edge[SHAPE_MAX_POINTS];
  int32_t edgeCount;
  int32_t shadowDX, shadowDY;
};

// An elliptic arc from start to end degrees (counter-clockwise on the
// screen from the positive x axis) in steps of `step`, turned by `angle`;
// centre and radii in 16.16 fixed point. With closeToCentre a slice that is
// not a full turn ends in the centre.
struct zvArc {
  int32_t angle = 0, start = 0, end = 0, step = 1;
  int32_t closeToCentre = 0;
  double cx = 0, cy = 0, rx = 0, ry = 0;
};
// Its points: never fewer than two; at most `capacity`. Returns the count.
int32_t ArcPoints(const zvArc& arc, zvPoint* points, int32_t capacity);

// The shape's outline for a box of width x height (rotated already for
// rounded boxes, circles, ellipses and arcs), closed. Returns the count
// (0 when the shape has no points).
int32_t BuildShapeOutline(const zvShape* shape, int32_t width, int32_t height, zvPointD* points);

// Turns points about (width / 2, height / 2) by angle degrees (positive:
// counter-clockwise on the screen), truncating; returns the box of the result
// and, with normalise, moves the points so that the box starts at 0.
void RotatePoints(int32_t angle, int32_t width, int32_t height, zvPointD* points, int32_t count, int32_t normalise,
                  int32_t* minX, int32_t* minY, int32_t* outWidth, int32_t* outHeight);

// The outward offset of a closed polygon by `size` pixels, or its bounding box
// grown by `size` when two edges meet almost in a line. Points in the
// polygon's own coordinates, rounded. Returns the count.
int32_t OffsetPolygon(const zvPointD* points, int32_t count, int32_t size, zvPointD* out);

// Geometry of the whole drawing at the resolved position (x0, y0) with the
// draw style: outlines, shadow offset and the working fields of the shape.
// 0, or 1000 when the picture would be larger than any picture can be.
int32_t RasterizeShape(zvShape* shape, const zvDrawStyle* style, int32_t x0, int32_t y0, zvShapeOutlines* out);

// The picture of one shape: a bitmap in the screen's format with a 1-bit mask
// or an 8-bit alpha plane.
struct zvShapePicture {
  zvBitmap* bitmap;
  zvPlane* mask;
  zvPlane* alpha;
};

// The part of the drawing target that a picture can reach, in the target's
// coordinates.
struct zvShapeReach {
  int32_t x, y, width, height;
};
// Pixels kept around a reach, so that the border where antialiased edges are
// cut lies outside it.
enum : int32_t { SHAPE_REACH_MARGIN = 4 };

// Draws the shape with the draw style into a new picture (RasterizeShape, the
// picture's growth for antialiasing and wide outlines, fill, shadow, edge and
// shape). 0, 1055 for a shape without size or points, 1000 when a picture,
// plane, fill bitmap or coverage mask cannot be had, 1025 when the drawing
// module cannot be loaded (nothing is left allocated then). With a reach, the picture, its planes and its coverage are
// only the part of the whole picture inside it and its margin (at least one
// pixel), and the
// working fields say where that part lies: a picture that is blitted and
// freed never costs more than what it can draw into.
int32_t RenderShapePicture(zvShape* shape, const zvDrawStyle* style, int32_t x0, int32_t y0, zvShapePicture* out,
                           const zvShapeReach* reach = nullptr);
void FreeShapePicture(zvShapePicture* picture);
// A picture being made, freed (and emptied) on every way out of the scope
// unless release() keeps it.
struct zvFreeShapePicture {
  void operator()(zvShapePicture* picture) const { FreeShapePicture(picture); }
};
using zvOwnedShapePicture = std::unique_ptr<zvShapePicture, zvFreeShapePicture>;
