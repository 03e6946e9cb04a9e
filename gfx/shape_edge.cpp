// The outer edge of a polygon: every vertex moved outward along the bisector
// of its two edges so that each edge lies `size` pixels further out.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/shape.h"

namespace {

int32_t BoundingBox(const std::vector<zvPointD>& p, int32_t size, zvPointD* out) {
  double x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
  for (const zvPointD& q : p) {
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
  }
  x0 = std::round(x0) - size;
  y0 = std::round(y0) - size;
  x1 = std::round(x1) + size;
  y1 = std::round(y1) + size;
  const zvPointD box[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  std::copy(box, box + 5, out);
  return 5;
}

bool SameX(const zvPointD& a, const zvPointD& b) { return a.x == b.x; }
bool SameY(const zvPointD& a, const zvPointD& b) { return a.y == b.y; }

}  // namespace

int32_t OffsetPolygon(const zvPointD* points, int32_t count, int32_t size, zvPointD* out) {
  if (!points || count < 1) return 0;
  std::vector<zvPointD> p;
  for (int32_t i = 0; i < count && i < SHAPE_MAX_POINTS; i++)
    if (p.empty() || points[i].x != p.back().x || points[i].y != p.back().y) p.push_back(points[i]);
  while (p.size() > 1 && p.back().x == p.front().x && p.back().y == p.front().y) p.pop_back();
  // Runs of points on one vertical or horizontal line keep only their ends.
  std::vector<zvPointD> q;
  for (size_t i = 0; i < p.size(); i++) {
    if (!q.empty() && i + 1 < p.size()) {
      const zvPointD &a = q.back(), &b = p[i], &c = p[i + 1];
      if ((SameX(a, b) && SameX(b, c)) || (SameY(a, b) && SameY(b, c))) continue;
    }
    q.push_back(p[i]);
  }
  // Dropping a run's middle can bring equal points together again.
  p.clear();
  for (const zvPointD& pt : q)
    if (p.empty() || pt.x != p.back().x || pt.y != p.back().y) p.push_back(pt);
  while (p.size() > 1 && p.back().x == p.front().x && p.back().y == p.front().y) p.pop_back();
  if (p.size() < 3) return BoundingBox(p, size, out);
  double area = 0;
  size_t n = p.size();
  for (size_t i = 0; i < n; i++) area += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
  double side = area >= 0 ? 1 : -1;
  std::vector<zvPointD> moved(n);
  for (size_t i = 0; i < n; i++) {
    const zvPointD &a = p[(i + n - 1) % n], &b = p[i], &c = p[(i + 1) % n];
    double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (!(lu > 0) || !(lv > 0)) return BoundingBox(p, size, out);
    ux /= lu;
    uy /= lu;
    vx /= lv;
    vy /= lv;
    if (std::fabs(ux * vy - uy * vx) < 0.001) return BoundingBox(p, size, out);
    // Outward normals of the two edges and the miter between them.
    double n1x = side * uy, n1y = -side * ux, n2x = side * vy, n2y = -side * vx;
    double k = size / (1 + n1x * n2x + n1y * n2y);
    moved[i] = zvPointD{std::round(b.x + (n1x + n2x) * k), std::round(b.y + (n1y + n2y) * k)};
    if (!std::isfinite(moved[i].x) || !std::isfinite(moved[i].y)) return BoundingBox(p, size, out);
  }
  for (size_t i = 0; i < n; i++) out[i] = moved[i];
  out[n] = moved[0];
  return (int32_t)n + 1;
}
