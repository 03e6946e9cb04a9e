// Window shapes and grabs of the screen: from the X server on X11, else of
// the virtual screen we compose.
#include <cstdlib>
#include <vector>

#include "base/error_codes.h"
#include "gfx/raster.h"
#include "platform/display/display_host.h"
#include "platform/display/host_view.h"
#include "platform/display/x11_host.h"
#include "platform/system/host_trace.h"

static bool MaskBitSet(const zvPlane* m, int32_t x, int32_t y) {
  return (m->Planes[0][size_t(y) * size_t(m->BytesPerRow) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
}

static zvShapeRegion* MakeShapeRegion(const std::vector<zvShapeRect>& rects, int32_t left, int32_t top) {
  zvShapeRegion* region = static_cast<zvShapeRegion*>(std::calloc(1, sizeof(zvShapeRegion)));
  if (region == nullptr) return nullptr;
  region->count = int32_t(rects.size());
  region->left = left;
  region->top = top;
  region->rects = static_cast<zvShapeRect*>(std::calloc(rects.size() + 1, sizeof(zvShapeRect)));
  if (region->rects == nullptr) {
    std::free(region);
    return nullptr;
  }
  for (size_t i = 0; i < rects.size(); i++) region->rects[i] = rects[i];
  return region;
}

zvShapeRegion* BuildShapeRegion(const zvPlane* mask, int32_t width, int32_t height, int32_t left, int32_t top) {
  if (mask == nullptr || mask->Planes[0] == nullptr || width < 1 || height < 1) return nullptr;
  if (int64_t(width) > int64_t(mask->BytesPerRow) * 8 || height > mask->Rows) return nullptr;
  std::vector<zvShapeRect> done;
  std::vector<zvShapeRect> open;  // runs of the previous row, still growing
  for (int32_t y = 0; y < height; y++) {
    std::vector<zvShapeRect> row;
    for (int32_t x = 0; x < width;) {
      if (!MaskBitSet(mask, x, y)) {
        x++;
        continue;
      }
      int32_t start = x;
      while (x < width && MaskBitSet(mask, x, y)) x++;
      row.push_back({start + left, y + top, x - 1 + left, y + top});
    }
    // A run with the same edges as a run of the row above extends it.
    for (zvShapeRect& r : row) {
      for (zvShapeRect& o : open) {
        if (o.x1 == r.x1 && o.x2 == r.x2 && o.y2 == r.y1 - 1) {
          o.y2 = r.y1;
          r.x1 = 1;
          r.x2 = 0;  // taken
          break;
        }
      }
    }
    std::vector<zvShapeRect> next;
    for (const zvShapeRect& o : open) {
      if (o.y2 == y + top) next.push_back(o);
      else done.push_back(o);
    }
    for (const zvShapeRect& r : row) {
      if (r.x1 <= r.x2) next.push_back(r);
    }
    open.swap(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  return MakeShapeRegion(done, left, top);
}

void DisposeShapeRegion(zvShapeRegion* region) {
  if (region == nullptr) return;
  std::free(region->rects);
  std::free(region);
}

// The region with the four strips of the frame around the inner area.
static zvShapeRegion* WithFrame(zvShapeRegion* inner, int32_t width, int32_t height) {
  const zvWindowGeometry& g = WindowGeometry;
  if (g.horizontal <= 0 && g.vertical <= 0) return inner;
  int32_t outerW = width + g.horizontal, outerH = height + g.vertical;
  int32_t right = g.left + width, bottom = g.top + height;
  std::vector<zvShapeRect> rects(inner->rects, inner->rects + inner->count);
  const zvShapeRect strips[] = {
      {0, 0, outerW - 1, g.top - 1},                // title bar and top border
      {0, g.top, g.left - 1, bottom - 1},           // left
      {right, g.top, outerW - 1, bottom - 1},       // right
      {0, bottom, outerW - 1, outerH - 1},          // bottom
  };
  for (const zvShapeRect& r : strips)
    if (r.x1 <= r.x2 && r.y1 <= r.y2) rects.push_back(r);
  zvShapeRegion* framed = MakeShapeRegion(rects, inner->left, inner->top);
  DisposeShapeRegion(inner);
  return framed;
}

int SetWindowShape(const zvPlane* mask, int32_t width, int32_t height) {
  zvShapeRegion* region = BuildShapeRegion(mask, width, height, WindowGeometry.left, WindowGeometry.top);
  if (region != nullptr) region = WithFrame(region, width, height);
  if (region == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  DisposeShapeRegion(ShapeRegion);
  ShapeRegion = region;
  ShowWindowShape();
  return 0;
}

void ClearWindowShape() {
  bool shaped = ShapeRegion != nullptr;
  DisposeShapeRegion(ShapeRegion);
  ShapeRegion = nullptr;
  if (shaped && HostView.window != nullptr && !HostView.composed) X11ClearWindowShape(HostView.window);
  TraceHost("shape none\n");
}

// The X window is the inner area: the window manager draws the frame around
// it (and keeps it whole for a shaped window). A display composed into a
// window over the screen takes its shape when it is presented.
void ShowWindowShape() {
  const zvShapeRegion* r = ShapeRegion;
  if (r == nullptr || HostView.window == nullptr || HostView.picture == nullptr) return;
  if (!HostView.composed && X11Video()) UseShapedRenderer(&HostView);
  bool given = !HostView.composed && X11SetWindowShape(HostView.window, r->rects, r->count, r->left, r->top,
                                                       HostView.picture->Width, HostView.picture->Height);
  TraceHost("shape %d %s\n", int(r->count), given ? "given" : "recorded");
}

// The virtual screen: the backdrop, with the display at its place while it
// is shown, in its shape.
static void ComposeScreen(zvBitmap* screen, int32_t originX, int32_t originY, bool withWindow) {
  FillRectRGB(screen, 0, 0, screen->Width, screen->Height, HostView.composed ? HostView.backdrop : 0);
  if (HostView.composed && BackfillShown()) {
    // The backdrop below the own screen's title bar.
    const int32_t top = ScreenTitleHeight();
    BlitBitmap(ShownBackfill, 0, 0, screen, -originX, top - originY, ShownBackfill->Width, ShownBackfill->Height);
  }
  if (HostView.titleBar != nullptr && ScreenTitleHeight() > 0)
    BlitBitmap(HostView.titleBar, 0, 0, screen, -originX, -originY, HostView.titleBar->Width, HostView.titleBar->Height);
  if (!withWindow || MainWindow == nullptr || HostView.picture == nullptr) return;
  const zvWindowGeometry& g = WindowGeometry;
  const zvBitmap* p = HostView.picture;
  int32_t x = g.x + g.left - originX, y = g.y + g.top - originY;
  ForEachShapePart(p->Width, p->Height, [&](int32_t sx, int32_t sy, int32_t w, int32_t h) {
    BlitBitmap(p, sx, sy, screen, x + sx, y + sy, w, h);
  });
}

// The screen's area at x, y of width x height, clipped to the screen; NULL
// when nothing is left or the memory budget cannot hold it. From the X
// server when there is one.
static zvBitmap* GrabArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* outW, int32_t* outH,
                          bool withWindow) {
  int64_t x1 = x > 0 ? x : 0, y1 = y > 0 ? y : 0;
  int64_t x2 = int64_t(x) + width, y2 = int64_t(y) + height;
  if (x2 > HostScreen.width) x2 = HostScreen.width;
  if (y2 > HostScreen.height) y2 = HostScreen.height;
  if (x2 <= x1 || y2 <= y1) return nullptr;
  int32_t w = int32_t(x2 - x1), h = int32_t(y2 - y1);
  if (withWindow) PresentDisplay(0);  // what was drawn so far is on the screen
  zvBitmap* area = nullptr;
  int32_t grabbed = X11GrabArea(HostView.window, HostScreen.x + int32_t(x1), HostScreen.y + int32_t(y1), w, h, &area,
                                outW, outH);
  if (grabbed == 0) return area;
  if (grabbed == ZV_ERR_OUT_OF_MEMORY) return nullptr;  // never a composed screen in its place
  area = AllocScreenBitmap(w, h);
  if (area == nullptr) return nullptr;
  ComposeScreen(area, int32_t(x1), int32_t(y1), withWindow);
  *outW = w;
  *outH = h;
  return area;
}

zvBitmap* GrabScreen(int32_t* width, int32_t* height) {
  return GrabArea(0, 0, HostScreen.width, HostScreen.height, width, height, true);
}

zvBitmap* GrabWindowArea(int32_t* width, int32_t* height) {
  const zvWindowGeometry& g = WindowGeometry;
  return GrabArea(g.x, g.y, g.width, g.height, width, height, true);
}

// The window goes while the desktop is grabbed, and the screen is given a
// second to draw what it covered.
int GrabDesktop(VmThread* thread, zvBitmap** bitmap, int32_t* width, int32_t* height) {
  (void)thread;
  bool x11 = X11Video();
  bool closed = x11 && MainWindow != nullptr;
  if (closed) SDL_HideWindow(HostView.window);
  if (x11) SDL_Delay(1000);
  zvBitmap* screen = GrabArea(0, 0, HostScreen.width, HostScreen.height, width, height, false);
  if (closed) {
    SDL_ShowWindow(HostView.window);
    PlaceHostWindow(&HostView);
    PresentDisplay(1);
  }
  if (screen == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  *bitmap = screen;
  return 0;
}
