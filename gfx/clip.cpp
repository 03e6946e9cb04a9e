// Rectangle clipping.
#include "gfx/clip.h"

static int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }

bool ClipToArea(int64_t x, int64_t y, int64_t w, int64_t h, int32_t areaW, int32_t areaH,
                zvClipRect* r) {
  // The near edges are clipped to 0 and the far edges to the area size. Example: x = -5, w = 20,
  // areaW = 10 give x0 = 0, x1 = 10, so w = 10 and skipX = 5.
  int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  int64_t x1 = Min64(x + w, areaW), y1 = Min64(y + h, areaH);
  if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return false;
  r->x = (int32_t)x0;
  r->y = (int32_t)y0;
  r->w = (int32_t)(x1 - x0);
  r->h = (int32_t)(y1 - y0);
  r->skipX = (int32_t)(x0 - x);
  r->skipY = (int32_t)(y0 - y);
  return true;
}

int32_t Hold32(int64_t v) { return (int32_t)(v < INT32_MIN ? INT32_MIN : Min64(v, INT32_MAX)); }

bool RectCorners(int64_t x, int64_t y, int64_t w, int64_t h, zvCorners* c) {
  if (w <= 0 || h <= 0) return false;
  c->x1 = Hold32(x);
  c->y1 = Hold32(y);
  // x + w - 1 is summed in 64 bits and then held. Example: x = 2147483000, w = 1000 give x2 =
  // INT32_MAX.
  c->x2 = Hold32(x + w - 1);
  c->y2 = Hold32(y + h - 1);
  return true;
}

int32_t HoldBesideArea(int64_t v, int32_t size, int32_t extent) {
  // Example: with size 10, v = -50 becomes -10; with extent 640, v = 5000 becomes 640.
  if (v < -(int64_t)size) return -size;
  return v > extent ? extent : (int32_t)v;
}

// One axis of ClipBlit.
static bool ClipAxis(int64_t* s, int64_t* d, int64_t* n, int32_t sourceSize, int32_t destSize) {
  // Moving a negative start to 0 moves the other start by the same amount and shortens the copy.
  // Example: s = -3, d = 10, n = 8 become s = 0, d = 13, n = 5.
  if (*s < 0) { *d -= *s; *n += *s; *s = 0; }
  if (*d < 0) { *s -= *d; *n += *d; *d = 0; }
  *n = Min64(*n, Min64((int64_t)sourceSize - *s, (int64_t)destSize - *d));
  return *n > 0;
}

bool ClipBlit(int64_t sx, int64_t sy, int32_t sourceW, int32_t sourceH, int64_t dx, int64_t dy,
              int32_t destW, int32_t destH, int64_t w, int64_t h, zvBlitRect* r) {
  if (w <= 0 || h <= 0) return false;
  if (!ClipAxis(&sx, &dx, &w, sourceW, destW)) return false;
  if (!ClipAxis(&sy, &dy, &h, sourceH, destH)) return false;
  r->sx = (int32_t)sx;
  r->sy = (int32_t)sy;
  r->dx = (int32_t)dx;
  r->dy = (int32_t)dy;
  r->w = (int32_t)w;
  r->h = (int32_t)h;
  return true;
}

bool ClipBlitSource(zvBlitRect* r, int32_t areaW, int32_t areaH) {
  // Only the width and height shrink; the corners already clipped stay where they are.
  if ((int64_t)r->sx + r->w > areaW) r->w = areaW - r->sx;
  if ((int64_t)r->sy + r->h > areaH) r->h = areaH - r->sy;
  return r->w > 0 && r->h > 0;
}
