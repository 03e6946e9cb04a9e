/*
 * Checks ellipse point generation, clipping of a polygon against one bound at a time, and scanline
 * filling into a one-bit mask plane. Ellipse gives ComputeEllipsePoints a buffer sized from the
 * angle span and trims it to the count the call returns. Filled draws a polygon into a new mask
 * plane and reads it back as rows of text that can be compared whole. The clipped-ellipse test
 * runs four ClipPolygonEdge passes, swapping between two buffers, and then fills the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/plane.h"
#include "gfx/polygon.h"
#include "gfx/tables.h"

namespace {

// Points are compared by coordinates. This lives in the anonymous namespace, so only this file's
// EXPECT_TRUE checks use it.
bool operator==(const zvPoint& a, const zvPoint& b) { return a.x == b.x && a.y == b.y; }

std::vector<zvPoint> Ellipse(int32_t rx, int32_t ry, int32_t start, int32_t end) {
  // The buffer has room for end - start + 3 points and is then cut to the returned count. The
  // tests expect 93 points for a 0..90 arc but only 361 for a full 0..360 ellipse.
  std::vector<zvPoint> points((size_t)(end - start) + 3);
  points.resize((size_t)ComputeEllipsePoints(points.data(), rx, ry, start, end));
  return points;
}

// A plane of w x h bits filled with the polygon; rows as strings of '#' and '.'.
std::vector<std::string> Filled(std::vector<zvPoint> points, int32_t w, int32_t h) {
  zvPlane* plane = AllocMaskPlane(nullptr, w, h, 1);
  // The crossings buffer holds one more entry than there are points, so it still has one entry for
  // an empty polygon.
  std::vector<int32_t> crossings(points.size() + 1);
  ScanFillPolygon(plane->Planes[0], plane->BytesPerRow, crossings.data(), points.data(), (int32_t)points.size());
  std::vector<std::string> rows;
  for (int32_t y = 0; y < h; y++) {
    std::string row;
    for (int32_t x = 0; x < w; x++) row += MaskBit(plane->Planes[0] + y * plane->BytesPerRow, x) ? '#' : '.';
    rows.push_back(row);
  }
  FreeMaskPlane(plane);
  return rows;
}

}  // namespace

TEST(EllipsePoints, RadiusZeroPutsEveryPointAtTheOrigin) {
  for (const zvPoint& p : Ellipse(0, 0, 0, 360)) EXPECT_TRUE(p == (zvPoint{0, 0}));
}

TEST(EllipsePoints, AQuarterArcHasNinetyThreePoints) {
  std::vector<zvPoint> arc = Ellipse(50, 30, 0, 90);
  // Degrees 0..90 give 91 arc points. They are followed by the centre (arc[91]) and a repeat of
  // arc[0], 93 in all.
  ASSERT_EQ(arc.size(), 93u);
  EXPECT_TRUE(arc[0] == (zvPoint{50 + 101 * 1024 / 2048, 30}));  // (100, 30)
  EXPECT_TRUE(arc[90] == (zvPoint{50, 30 + 61 * 1024 / 2048}));  // (50, 60)
  EXPECT_TRUE(arc[91] == (zvPoint{50, 30}));
  EXPECT_TRUE(arc[92] == arc[0]);
  // On each axis a point is the centre plus (2r + 1) * table / 2048 with truncating division. Here
  // 101 = 2 * 50 + 1 and 61 = 2 * 30 + 1.
  for (int32_t d = 0; d <= 90; d++)
    EXPECT_TRUE(arc[d] == (zvPoint{50 + 101 * CosineTable[d] / 2048, 30 + 61 * SineTable[d] / 2048})) << d;
}

TEST(EllipsePoints, AFullEllipseEndsOnItsFirstPoint) {
  std::vector<zvPoint> full = Ellipse(7, 4, 0, 360);
  ASSERT_EQ(full.size(), 361u);
  EXPECT_TRUE(full[360] == full[0]);
}

TEST(EllipsePoints, NegativeAnglesWrapIntoTheTables) {
  std::vector<zvPoint> negative = Ellipse(20, 10, -90, 0), positive = Ellipse(20, 10, 270, 360);
  ASSERT_EQ(negative.size(), positive.size());
  // The last two entries are skipped, so only the arc points must agree between -90..0 and
  // 270..360.
  for (size_t k = 0; k + 2 < negative.size(); k++) EXPECT_TRUE(negative[k] == positive[k]) << k;
}

TEST(ClipPolygon, InsideKeptOutsideDroppedCrossingsCut) {
  // Each input array has one spare point after the count that is passed in.
  std::vector<zvPoint> tri = {{2, 2}, {8, 2}, {5, 7}, {0, 0}};
  std::vector<zvPoint> out(8);
  // Side 0 keeps points with x >= bound, so with bound 0 all three vertices come back unchanged.
  EXPECT_EQ(ClipPolygonEdge(3, tri.data(), out.data(), 0, 0), 3);
  EXPECT_TRUE(out[0] == tri[0] && out[1] == tri[1] && out[2] == tri[2]);
  // With bound 20 no vertex has x >= 20, so nothing is kept and the count is 0.
  EXPECT_EQ(ClipPolygonEdge(3, tri.data(), out.data(), 20, 0), 0);
  // Cut at x <= 6: (2,2) in, (8,2) out -> crossing (6,2); (5,7) in after the
  // crossing from (8,2): slope (7-2)/(5-8), y = 2 + trunc(-5/3 * -2) = 5.
  ASSERT_EQ(ClipPolygonEdge(3, tri.data(), out.data(), 6, 2), 4);
  EXPECT_TRUE(out[0] == (zvPoint{2, 2}));
  EXPECT_TRUE(out[1] == (zvPoint{6, 2}));
  EXPECT_TRUE(out[2] == (zvPoint{6, 5}));
  EXPECT_TRUE(out[3] == (zvPoint{5, 7}));
  // A vertical edge crossing a horizontal bound keeps its x.
  std::vector<zvPoint> box = {{3, 0}, {3, 9}, {6, 9}, {6, 0}, {0, 0}};
  // Side 3 keeps y <= 5. (3,0) is kept; (3,9) lies outside, so the crossing (3,5) is added. From
  // (6,9) back inside to (6,0) the crossing (6,5) comes before (6,0).
  ASSERT_EQ(ClipPolygonEdge(4, box.data(), out.data(), 5, 3), 4);
  EXPECT_TRUE(out[0] == (zvPoint{3, 0}));
  EXPECT_TRUE(out[1] == (zvPoint{3, 5}));
  EXPECT_TRUE(out[2] == (zvPoint{6, 5}));
  EXPECT_TRUE(out[3] == (zvPoint{6, 0}));
}

TEST(ScanFill, RectangleAndTriangleWithAHorizontalBottom) {
  // Both corner columns 1 and 5 and both corner rows 1 and 3 are filled, so the right and bottom
  // edges are included.
  std::vector<std::string> rect = Filled({{1, 1}, {5, 1}, {5, 3}, {1, 3}}, 8, 5);
  EXPECT_EQ(rect, (std::vector<std::string>{"........", ".#####..", ".#####..", ".#####..", "........"}));
  std::vector<std::string> tri = Filled({{4, 0}, {8, 4}, {0, 4}}, 10, 6);
  EXPECT_EQ(tri, (std::vector<std::string>{"....#.....", "...###....", "..#####...", ".#######..",
                                           "#########.", ".........."}));
  // Nothing for an empty polygon.
  EXPECT_EQ(Filled({}, 4, 2), (std::vector<std::string>{"....", "...."}));
}

TEST(ScanFill, AClippedEllipseFillsInsideThePlaneOnly) {
  std::vector<zvPoint> e = Ellipse(12, 9, 0, 360);
  // The centre (12, 9) moves to (6, 6), so the ellipse reaches past the plane's left and top
  // edges.
  for (zvPoint& p : e) { p.x -= 6; p.y -= 3; }
  std::vector<zvPoint> a(e.begin(), e.end()), b;
  // Both buffers get 16 times the point count plus one, as room for the crossing points each pass
  // may add.
  a.resize(e.size() * 16 + 1);
  b.resize(e.size() * 16 + 1);
  int32_t n = (int32_t)e.size();
  // The four passes (x >= 0, y >= 0, x <= 23, y <= 19) alternate a to b and back, so the final
  // polygon ends in a.
  n = ClipPolygonEdge(n, a.data(), b.data(), 0, 0);
  n = ClipPolygonEdge(n, b.data(), a.data(), 0, 1);
  n = ClipPolygonEdge(n, a.data(), b.data(), 23, 2);
  n = ClipPolygonEdge(n, b.data(), a.data(), 19, 3);
  a.resize((size_t)n);
  for (const zvPoint& p : a) {
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 23);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, 19);
  }
  // The ellipse's centre lies at (6, 6), its right end at x = 18.
  std::vector<std::string> rows = Filled(a, 24, 20);
  // (0, 0) is inside the ellipse because the ellipse was shifted past the top-left corner of the
  // plane.
  EXPECT_EQ(rows[0][0], '#');
  EXPECT_EQ(rows[6][6], '#');
  EXPECT_EQ(rows[6][18], '#');
  // Column 20 lies beyond the right end at 18.
  EXPECT_EQ(rows[6][20], '.');
  EXPECT_EQ(rows[19][23], '.');
}
