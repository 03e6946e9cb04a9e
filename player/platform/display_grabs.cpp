// Window shapes and grabs of the virtual screen.
#include <cstdlib>
#include <vector>

#include "gfx/raster.h"
#include "player/platform/display_host.h"
#include "player/platform/host_view.h"

// One bit per pixel, the leftmost pixel in each byte's most significant bit.
static bool MaskBitSet(const zvPlane* m, int32_t x, int32_t y) {
  return (m->Planes[0][size_t(y) * size_t(m->BytesPerRow) + size_t(x >> 3)] >> (7 - (x & 7))) & 1;
}

// Each row's runs of set bits become one-row rectangles, moved by left and top; a run with the
// same x edges as a rectangle ending on the row above grows that rectangle, so two rows with bits
// 2..5 set give one rectangle from (2,0) to (5,1) before the offset.
zvShapeRegion* BuildShapeRegion(const zvPlane* mask, int32_t width, int32_t height, int32_t left, int32_t top) {
  if (mask == nullptr || mask->Planes[0] == nullptr || width < 1 || height < 1) return nullptr;
  // The mask must cover the whole width and height asked for.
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
          // x1 above x2 marks a run as taken, so it is not added again as a new rectangle.
          r.x1 = 1;
          r.x2 = 0;  // taken
          break;
        }
      }
    }
    std::vector<zvShapeRect> next;
    for (const zvShapeRect& o : open) {
      // Open rectangles not grown on this row are finished.
      if (o.y2 == y + top) next.push_back(o);
      else done.push_back(o);
    }
    for (const zvShapeRect& r : row) {
      if (r.x1 <= r.x2) next.push_back(r);
    }
    open.swap(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  zvShapeRegion* region = static_cast<zvShapeRegion*>(std::calloc(1, sizeof(zvShapeRegion)));
  if (region == nullptr) return nullptr;
  region->count = int32_t(done.size());
  // One zeroed entry more than count, so the array exists even for an empty mask, whose region has
  // count 0.
  region->rects = static_cast<zvShapeRect*>(std::calloc(done.size() + 1, sizeof(zvShapeRect)));
  if (region->rects == nullptr) {
    std::free(region);
    return nullptr;
  }
  for (size_t i = 0; i < done.size(); i++) region->rects[i] = done[i];
  return region;
}

void DisposeShapeRegion(zvShapeRegion* region) {
  if (region == nullptr) return;
  std::free(region->rects);
  std::free(region);
}

int SetWindowShape(const zvPlane* mask, int32_t width, int32_t height) {
  // The shape is recorded; SDL can apply shapes only to windows made as
  // shaped windows, which the host does not use.
  zvShapeRegion* region =
      BuildShapeRegion(mask, width, height, WindowGeometry.left, WindowGeometry.top);
  // On failure the previous shape stays in place.
  if (region == nullptr) return 1000;
  DisposeShapeRegion(ShapeRegion);
  ShapeRegion = region;
  return 0;
}

void ClearWindowShape() {
  DisposeShapeRegion(ShapeRegion);
  ShapeRegion = nullptr;
}

// The virtual screen: the backdrop, with the display at its place while it is shown.
static void ComposeScreen(zvBitmap* screen, int32_t originX, int32_t originY, bool withWindow) {
  // originX and originY are the screen point that lands at the bitmap's top left; the window's
  // picture goes at its place plus its inner offsets.
  if (HostView.composed && BackfillShown())
    BlitBitmap(ShownBackfill, originX, originY, screen, 0, 0, screen->Width, screen->Height);
  else
    FillRectRGB(screen, 0, 0, screen->Width, screen->Height, HostView.composed ? HostView.backdrop : 0);
  if (!withWindow || MainWindow == nullptr || HostView.picture == nullptr) return;
  const zvWindowGeometry& g = WindowGeometry;
  BlitBitmap(HostView.picture, 0, 0, screen, g.x + g.left - originX, g.y + g.top - originY,
             HostView.picture->Width, HostView.picture->Height);
}

zvBitmap* GrabScreen(int32_t* width, int32_t* height) {
  zvBitmap* screen = AllocScreenBitmap(HostScreen.width, HostScreen.height);
  if (screen == nullptr) return nullptr;
  ComposeScreen(screen, 0, 0, true);
  *width = screen->Width;
  *height = screen->Height;
  return screen;
}

zvBitmap* GrabWindowArea(int32_t* width, int32_t* height) {
  const zvWindowGeometry& g = WindowGeometry;
  // Only the part of the window that lies on the screen.
  int64_t x1 = g.x > 0 ? g.x : 0, y1 = g.y > 0 ? g.y : 0;
  int64_t x2 = int64_t(g.x) + g.width, y2 = int64_t(g.y) + g.height;
  if (x2 > HostScreen.width) x2 = HostScreen.width;
  if (y2 > HostScreen.height) y2 = HostScreen.height;
  if (x2 <= x1 || y2 <= y1) return nullptr;
  zvBitmap* area = AllocScreenBitmap(int32_t(x2 - x1), int32_t(y2 - y1));
  if (area == nullptr) return nullptr;
  ComposeScreen(area, int32_t(x1), int32_t(y1), true);
  *width = area->Width;
  *height = area->Height;
  return area;
}

int GrabDesktop(VmThread* thread, zvBitmap** bitmap, int32_t* width, int32_t* height) {
  (void)thread;
  zvBitmap* screen = AllocScreenBitmap(HostScreen.width, HostScreen.height);
  if (screen == nullptr) return 1000;
  // The same composition without the window: only the backdrop or backfill, returned to the caller
  // to own.
  ComposeScreen(screen, 0, 0, false);
  *bitmap = screen;
  *width = screen->Width;
  *height = screen->Height;
  return 0;
}
