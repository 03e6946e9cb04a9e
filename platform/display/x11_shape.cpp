// Window shapes through the X SHAPE extension.
#include <X11/extensions/shape.h>

#include <vector>

#include "platform/display/display_host.h"
#include "platform/display/x11_host.h"
#include "platform/display/x11_link.h"

// True when the server offers the SHAPE extension; the event and error bases it reports back are
// not needed here.
static bool HasShapes(Display* display) {
  int event = 0, error = 0;
  return XShapeQueryExtension(display, &event, &error) != 0;
}

// Clamps the inclusive span a..b to 0..limit-1 and says whether anything is left: a=-5, b=10,
// limit=8 gives 0..7, while a=9, b=12, limit=8 gives 9 > 7 and false.
static bool Clip(int32_t a, int32_t b, int32_t limit, int32_t* from, int32_t* to) {
  *from = a < 0 ? 0 : a;
  *to = b >= limit ? limit - 1 : b;
  return *from <= *to;
}

bool X11SetWindowShape(SDL_Window* window, const zvShapeRect* rects, int32_t count, int32_t originX,
                       int32_t originY, int32_t width, int32_t height) {
  zvX11Link link;
  if (window == nullptr || !OpenX11Link(window, &link)) return false;
  if (!HasShapes(link.display)) return false;
  // X keeps coordinates and sizes in 16 bits; the window is never larger.
  if (width > 32767) width = 32767;
  if (height > 32767) height = 32767;
  std::vector<XRectangle> boxes;
  boxes.reserve(size_t(count > 0 ? count : 0));
  // Each rect is inclusive and in the caller's coordinates, moved by the origin into the window's;
  // rects wholly outside are dropped, and an empty list sets an empty bounding region.
  for (int32_t i = 0; i < count; i++) {
    int32_t x1, x2, y1, y2;
    const zvShapeRect& r = rects[i];
    if (!Clip(r.x1 - originX, r.x2 - originX, width, &x1, &x2) || !Clip(r.y1 - originY, r.y2 - originY, height, &y1, &y2))
      continue;
    boxes.push_back(XRectangle{short(x1), short(y1), (unsigned short)(x2 - x1 + 1), (unsigned short)(y2 - y1 + 1)});
  }
  BeginX11Trap(link.display);
  XShapeCombineRectangles(link.display, link.window, ShapeBounding, 0, 0, boxes.data(), int(boxes.size()),
                          ShapeSet, Unsorted);
  // True only when the trap caught no X error for the request.
  return !EndX11Trap(link.display);
}

bool X11ClearWindowShape(SDL_Window* window) {
  zvX11Link link;
  if (window == nullptr || !OpenX11Link(window, &link)) return false;
  if (!HasShapes(link.display)) return false;
  BeginX11Trap(link.display);
  // Setting the bounding shape to the None mask removes it, leaving the window its plain
  // rectangle.
  XShapeCombineMask(link.display, link.window, ShapeBounding, 0, 0, None, ShapeSet);
  return !EndX11Trap(link.display);
}
