// The own screen's title text, in the default font: the display host draws
// the title bar and asks for its text here.
#include <cstring>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "libs/display/display.h"
#include "objects/font.h"

void DrawScreenTitleText(zvBitmap* bar, int32_t x, int32_t y, const char* title, uint32_t colour) {
  zvFont* font = DefaultFont();
  if (font == nullptr || bar == nullptr || title == nullptr) return;
  int32_t length = int32_t(std::strlen(title));
  int32_t width = bar->Width - x, height = font->height;
  if (length == 0 || width <= 0) return;
  zvPlane* plane = AllocMaskPlane(nullptr, width, height, 1);
  if (plane == nullptr) return;  // the bar shows without its text
  RenderFontText(font, plane, nullptr, 0, 0, title, length, 0, width, height);
  BlitTemplateRGB(plane, 0, 0, bar, x, y, width, height, colour);
  FreeMaskPlane(plane);
}
