// The mask, the clipping and the composing that STAR, CLOCKWIPE and SUN share.
#include "transitions/shape_mask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "gfx/plane.h"
#include "gfx/raster.h"

// Each clipping pass writes at most twice the points it reads.
static int64_t ClipCapacity(int32_t maxPoints) { return 16 * (int64_t)maxPoints + 2; }

int32_t OpenShapeWork(const zvTransitionParams* p, int32_t maxPoints, zvShapeWork* work) {
  *work = {};
  work->maxPoints = maxPoints;
  size_t capacity = (size_t)ClipCapacity(maxPoints);
  work->mask = AllocMaskPlane(p->newPicture, p->width, p->height, 1);
  work->clipA = (zvPoint*)std::malloc(capacity * sizeof(zvPoint));
  work->clipB = (zvPoint*)std::malloc(capacity * sizeof(zvPoint));
  work->crossings = (int32_t*)std::malloc(capacity * sizeof(int32_t));
  if (!work->mask || !work->clipA || !work->clipB || !work->crossings) {
    CloseShapeWork(work);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  return 0;
}

void CloseShapeWork(zvShapeWork* work) {
  FreeMaskPlane(work->mask);
  std::free(work->clipA);
  std::free(work->clipB);
  std::free(work->crossings);
  *work = {};
}

int32_t ShapeGrowth(const zvTransitionParams* p) {
  int32_t extent = p->width < p->height ? p->height : p->width;
  return std::clamp(SpeedToStep(p->speed, extent, 12, 6, 24), 1, 100);
}

// Sets the bits x0 .. x1 of every row y0 .. y1 of M.
static void FillMaskBox(zvPlane* mask, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y <= y1; y++) {
    uint8_t* row = mask->Planes[0] + (size_t)y * (size_t)mask->BytesPerRow;
    for (int32_t x = x0; x <= x1; x++) SetMaskBit(row, x, true);
  }
}

void FillShape(zvShapeWork* work, const zvTransitionParams* p, const zvPoint* points, int32_t count) {
  if (count <= 0) return;
  count = std::min(count, work->maxPoints);
  std::memcpy(work->clipA, points, (size_t)count * sizeof(zvPoint));
  zvPoint* in = work->clipA;
  zvPoint* out = work->clipB;
  const int32_t bounds[4] = {0, 0, p->width - 1, p->height - 1};
  for (int32_t edge = 0; edge < 4 && count > 0; edge++) {
    count = ClipPolygonEdge(count, in, out, bounds[edge], edge);
    std::swap(in, out);
  }
  if (count <= 0) return;
  int32_t minX = in[0].x, maxX = in[0].x, minY = in[0].y, maxY = in[0].y;
  for (int32_t i = 1; i < count; i++) {
    minX = std::min(minX, in[i].x);
    maxX = std::max(maxX, in[i].x);
    minY = std::min(minY, in[i].y);
    maxY = std::max(maxY, in[i].y);
  }
  // A shape squeezed onto one row (or column) has no edges to cross it: the
  // scan fill would leave it empty, and a picture one pixel high would never
  // be revealed.
  if (minY == maxY || minX == maxX) FillMaskBox(work->mask, minX, minY, maxX, maxY);
  else ScanFillPolygon(work->mask->Planes[0], work->mask->BytesPerRow, work->crossings, in, count);
  WaitBlitter();
}

void ShowThroughMask(const zvTransitionParams* p, zvShapeWork* work, int32_t sx, int32_t sy, int32_t w,
                     int32_t h) {
  const int32_t W = p->width, H = p->height;
  const int32_t dx = p->x + sx, dy = p->y + sy;
  if (p->oldPicture) BlitToDisplay(p, {.source = p->oldPicture, .sx = sx, .sy = sy, .dx = dx, .dy = dy, .width = w,
                                       .height = h, .sourceWidth = W, .sourceHeight = H});
  BlitToDisplay(p, {.source = p->newPicture, .sx = sx, .sy = sy, .dx = dx, .dy = dy, .width = w, .height = h,
                    .sourceWidth = W, .sourceHeight = H, .mask = work->mask});
}
