// The window view's drawn area: every kind of drawing into the window widens
// it by what it covers (cut to the window bitmap, offsets added), a take
// empties it, and a new window bitmap counts as drawn whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/colour_ops.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "tests/gfx/support/bitmap_factory.h"

namespace {

// Size of the window bitmap, and its left and top offsets. The expected areas show that a nullptr
// destination draws into this window.
enum { kWidth = 40, kHeight = 30, kLeft = 3, kTop = 2 };

struct AreaCase {
  const char* name;
  std::function<void(const zvBitmap* brush, const zvPlane* mask)> draw;
  zvDrawnArea expected;  // window bitmap coordinates
};

// Renders an area as "x,y wxh", so a failure prints both areas readably.
std::string Text(const zvDrawnArea& a) {
  return std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
         std::to_string(a.height);
}

TEST(DrawnArea, EachDrawingWidensItByWhatItCovers) {
  // Each expected area is the drawn extent plus the (3, 2) offsets, cut to 40x30. For example, the
  // line from (20,15) to (4,9) spans x 4..20 and y 9..15, which becomes 7,11 17x7.
  const std::vector<AreaCase> cases = {
      {"nothing", [](const zvBitmap*, const zvPlane*) {}, {0, 0, 0, 0}},
      {"a filled rectangle", [](const zvBitmap*, const zvPlane*) { FillRectRGB(nullptr, 5, 6, 7, 8, 0xFF0000); },
       {8, 8, 7, 8}},
      {"a rectangle in a pen", [](const zvBitmap*, const zvPlane*) { FillRectPen(nullptr, 0, 0, 2, 3, 1); },
       {3, 2, 2, 3}},
      {"a pixel", [](const zvBitmap*, const zvPlane*) { PlotPixel(nullptr, 10, 11, 0xFFFFFF, 0); }, {13, 13, 1, 1}},
      {"a line drawn leftwards and up",
       [](const zvBitmap*, const zvPlane*) { DrawLineRGB(nullptr, 20, 15, 4, 9, 0x00FF00); }, {7, 11, 17, 7}},
      {"a blit", [](const zvBitmap* b, const zvPlane*) { BlitBitmap(b, 0, 0, nullptr, 12, 4, 6, 5); },
       {15, 6, 6, 5}},
      {"a template", [](const zvBitmap*, const zvPlane* m) { BlitTemplatePen(m, 0, 0, nullptr, 1, 1, 4, 4, 1); },
       {4, 3, 4, 4}},
      {"a tiling", [](const zvBitmap* b, const zvPlane*) { TileBitmap(nullptr, 2, 3, 20, 9, b, 8, 8); },
       {5, 5, 20, 9}},
      {"two drawings far apart",
       [](const zvBitmap*, const zvPlane*) {
         // The union of (3,2) 1x1 and (33,22) 2x2 runs from 3,2 to 35,24, which is 32x22.
         PlotPixel(nullptr, 0, 0, 0, 0);
         FillRectRGB(nullptr, 30, 20, 2, 2, 0);
       },
       {3, 2, 32, 22}},
      {"a rectangle over the bottom right edge",
       [](const zvBitmap*, const zvPlane*) { FillRectRGB(nullptr, 30, 20, 100, 100, 0); }, {33, 22, 7, 8}},
      {"a rectangle over the top left edge",
       [](const zvBitmap*, const zvPlane*) { FillRectRGB(nullptr, -10, -10, 15, 14, 0); }, {0, 0, 8, 6}},
      {"a rectangle wholly outside", [](const zvBitmap*, const zvPlane*) { FillRectRGB(nullptr, 50, 5, 4, 4, 0); },
       {0, 0, 0, 0}},
      {"an empty rectangle", [](const zvBitmap*, const zvPlane*) { FillRectRGB(nullptr, 5, 5, 0, 4, 0); },
       {0, 0, 0, 0}},
      {"a drawing into another bitmap",
       [](const zvBitmap* b, const zvPlane*) { FillRectRGB(const_cast<zvBitmap*>(b), 0, 0, 4, 4, 0); },
       {0, 0, 0, 0}},
  };
  zvBitmap* brush = MakeRandomBitmap(PIXFMT_BGRA32, 8, 8, 1);
  zvPlane* mask = AllocMaskPlane(nullptr, 8, 8, 0);
  zvBitmap* window = MakeRandomBitmap(PIXFMT_BGRA32, kWidth, kHeight, 2);
  SetWindowBitmap(window, kLeft, kTop);
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Discards whatever is pending from the previous case, or from SetWindowBitmap, which counts
    // the whole window as drawn.
    TakeWindowDrawnArea();
    c.draw(brush, mask);
    zvDrawnArea a = TakeWindowDrawnArea();
    // Any empty result is normalised to zeros, so only its emptiness is compared and not its
    // leftover x, y or height.
    if (a.width == 0) a = zvDrawnArea{0, 0, 0, 0};
    EXPECT_EQ(Text(a), Text(c.expected));
    EXPECT_EQ(TakeWindowDrawnArea().width, 0) << "a take empties it";
  }
  // The window is cleared before its bitmap is freed.
  SetWindowBitmap(nullptr, 0, 0);
  DisposeBitmap(window);
  DisposeBitmap(brush);
  FreeMaskPlane(mask);
}

TEST(DrawnArea, ANewWindowBitmapIsDrawnWhole) {
  zvBitmap* window = MakeRandomBitmap(PIXFMT_BGRA32, kWidth, kHeight, 3);
  SetWindowBitmap(window, 0, 0);
  EXPECT_EQ(Text(TakeWindowDrawnArea()), Text(zvDrawnArea{0, 0, kWidth, kHeight}));
  EXPECT_EQ(TakeWindowDrawnArea().width, 0);
  // A drawing that says nothing of its extent counts as drawn whole.
  int64_t x = 0, y = 0;
  // With a nullptr destination this returns the window bitmap and, as the next check shows, marks
  // the whole of it as drawn.
  EXPECT_EQ(DrawDestination(nullptr, &x, &y), window);
  EXPECT_EQ(Text(TakeWindowDrawnArea()), Text(zvDrawnArea{0, 0, kWidth, kHeight}));
  SetWindowBitmap(nullptr, 0, 0);
  EXPECT_EQ(TakeWindowDrawnArea().width, 0) << "no window, nothing drawn";
  DisposeBitmap(window);
}

}  // namespace
