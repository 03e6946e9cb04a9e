// Ellipse points, polygon clipping and polygon filling for the masks of the
// shaped wipes. Points are pairs of signed 32-bit integers.
#pragma once

#include <cstdint>

struct zvPoint {
  int32_t x, y;
};

// The points of an ellipse or elliptic arc in the box (0, 0) .. (2 rx, 2 ry),
// one per whole degree from the start angle to the end angle, from the
// 1024-scaled sine and cosine tables (radius rx + 0.5, ry + 0.5). A full
// ellipse (0 to 360) repeats its first point last; any other range is closed
// through the centre and the start point (a pie slice). The output needs room
// for end - start + 3 points. Returns the number of points written.
int32_t ComputeEllipsePoints(zvPoint* points, int32_t rx, int32_t ry, int32_t startAngle, int32_t endAngle);

// One clipping pass against one edge of a rectangle: edge 0 keeps x >= bound,
// 1 y >= bound, 2 x <= bound, 3 y <= bound. The input needs room for count + 1
// points (its first point is copied behind its last), the output for
// 2 x count. Returns the number of points written.
int32_t ClipPolygonEdge(int32_t count, zvPoint* in, zvPoint* out, int32_t bound, int32_t edge);

// Sets the bits of every row the polygon covers between pairs of edge
// crossings, ends included. The polygon must lie inside the plane (clip it
// first); bits left of column 0 or right of the row are never written. The
// crossing buffer needs one entry per edge.
void ScanFillPolygon(uint8_t* plane, int32_t bytesPerRow, int32_t* crossings, const zvPoint* points, int32_t count);
