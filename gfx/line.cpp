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

// Steps first..last along the major axis, one pixel each where the minor
// coordinate falls inside the bitmap.
template <int BYTES>
static void PlotSteps(zvBitmap* dst, bool xMajor, int64_t first, int64_t last, int64_t major, int64_t minor,
                      int64_t majorStart, int64_t majorDir, int64_t minorStart, int64_t minorDir,
                      int64_t minorSize, uint32_t pixel) {
  for (int64_t n = first; n <= last; n++) {
    int64_t offset = major == 0 ? 0 : (int64_t)((2 * (__int128)n * minor + major) / (2 * (__int128)major));
    int64_t m = minorStart + minorDir * offset;
    if (m < 0 || m >= minorSize) continue;
    int64_t a = majorStart + majorDir * n;
    int32_t x = (int32_t)(xMajor ? a : m), y = (int32_t)(xMajor ? m : a);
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
  bool xMajor = adx >= ady;
  int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  int64_t majorStart = xMajor ? ax : ay, minorStart = xMajor ? ay : ax;
  int64_t majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1, minorDir = (xMajor ? dy : dx) < 0 ? -1 : 1;
  int64_t majorSize = xMajor ? dst->Width : dst->Height, minorSize = xMajor ? dst->Height : dst->Width;
  int64_t first, last;
  if (!StepRange(majorStart, majorDir, major, majorSize, &first, &last)) return;
  uint32_t pixel = ColorToPixel(colour, dst->Format);
  switch (dst->BytesPerPixel) {
    case 2: PlotSteps<2>(dst, xMajor, first, last, major, minor, majorStart, majorDir, minorStart, minorDir, minorSize, pixel); break;
    case 3: PlotSteps<3>(dst, xMajor, first, last, major, minor, majorStart, majorDir, minorStart, minorDir, minorSize, pixel); break;
    case 4: PlotSteps<4>(dst, xMajor, first, last, major, minor, majorStart, majorDir, minorStart, minorDir, minorSize, pixel); break;
    default: break;
  }
}
