// One-pixel lines. The pixel of step n along the major axis lies at the
// minor offset n * minor / major rounded half up, computed exactly for every
// step; only the steps inside the bitmap along the major axis are visited,
// so a line of any length costs at most one bitmap side.
#include "gfx/bytes.h"
#include "gfx/pixel_format.h"
#include "gfx/raster.h"

// Steps 0..length of an axis that starts at a and moves by dir, limited to
// the coordinates 0..size-1.
static bool StepRange(int64_t a, int64_t dir, int64_t length, int64_t size, int64_t* first,
                      int64_t* last) {
  int64_t lo, hi;
  if (dir > 0) { lo = -a; hi = size - 1 - a; }
  else { lo = a - (size - 1); hi = a; }
  *first = lo > 0 ? lo : 0;
  *last = hi < length ? hi : length;
  return *first <= *last;
}

// A line as steps along its major axis: step n of first..last lies at
// majorStart + majorDir * n on that axis and at minorStart + minorDir times
// the rounded offset n * minor / major on the other (x is the major axis when
// xMajor), where minor coordinates run 0..minorSize-1 inside the bitmap.
struct LineWalk {
  bool xMajor;
  int64_t first, last;
  int64_t major, minor;
  int64_t majorStart, majorDir;
  int64_t minorStart, minorDir, minorSize;
};

// Plots the steps, one pixel each where the minor coordinate falls inside the
// bitmap.
template <int BYTES>
static void PlotSteps(zvBitmap* dst, const LineWalk& w, uint32_t pixel) {
  for (int64_t n = w.first; n <= w.last; n++) {
    int64_t offset = w.major == 0 ? 0 : (int64_t)((2 * (__int128)n * w.minor + w.major) / (2 * (__int128)w.major));
    int64_t m = w.minorStart + w.minorDir * offset;
    if (m < 0 || m >= w.minorSize) continue;
    int64_t a = w.majorStart + w.majorDir * n;
    int32_t x = (int32_t)(w.xMajor ? a : m), y = (int32_t)(w.xMajor ? m : a);
    StorePixelValue(BitmapPixel(dst, x, y), BYTES, pixel);
  }
}

void DrawLineRGB(zvBitmap* dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  // The line stays inside the rectangle of its ends.
  int64_t left = x1 < x2 ? x1 : x2, top = y1 < y2 ? y1 : y2;
  int64_t ox = left, oy = top;
  dst = DrawDestinationArea(dst, &ox, &oy, (x1 < x2 ? int64_t(x2) - x1 : int64_t(x1) - x2) + 1,
                            (y1 < y2 ? int64_t(y2) - y1 : int64_t(y1) - y2) + 1);
  ox -= left;
  oy -= top;
  if (!dst || dst->Kind != ZV_BITMAP_PIXELS) return;
  int64_t ax = x1 + ox, ay = y1 + oy, bx = x2 + ox, by = y2 + oy;
  int64_t dx = bx - ax, dy = by - ay;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  LineWalk w;
  w.xMajor = adx >= ady;
  w.major = w.xMajor ? adx : ady;
  w.minor = w.xMajor ? ady : adx;
  w.majorStart = w.xMajor ? ax : ay;
  w.minorStart = w.xMajor ? ay : ax;
  w.majorDir = (w.xMajor ? dx : dy) < 0 ? -1 : 1;
  w.minorDir = (w.xMajor ? dy : dx) < 0 ? -1 : 1;
  int64_t majorSize = w.xMajor ? dst->Width : dst->Height;
  w.minorSize = w.xMajor ? dst->Height : dst->Width;
  if (!StepRange(w.majorStart, w.majorDir, w.major, majorSize, &w.first, &w.last)) return;
  uint32_t pixel = ColorToPixel(colour, dst->Format);
  switch (dst->BytesPerPixel) {
    case 2: PlotSteps<2>(dst, w, pixel); break;
    case 3: PlotSteps<3>(dst, w, pixel); break;
    case 4: PlotSteps<4>(dst, w, pixel); break;
    default: break;
  }
}
