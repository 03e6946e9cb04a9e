// Shared helpers of the text tests: the default font made current, laying a
// text out into a readable run list, small bitmap fonts built in memory, and
// reading text pictures back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/font.h"
#include "objects/text_layout.h"
#include "objects/text_run.h"

struct VmThread;

// A run as the tests compare it.
struct RunInfo {
  std::string text;
  int32_t x, line;
  uint32_t styleBits, fontColor;
  bool operator==(const RunInfo& o) const {
    return text == o.text && x == o.x && line == o.line && styleBits == o.styleBits && fontColor == o.fontColor;
  }
};
std::ostream& operator<<(std::ostream& out, const RunInfo& run);

// Opens the font service, makes the default font current and resets the
// text state; closes the service when it goes.
class DefaultFontScope {
 public:
  DefaultFontScope();
  ~DefaultFontScope();
  zvFont* font;
};

struct LayoutResult {
  int error;
  std::vector<RunInfo> runs;
  int32_t x, line;  // where the layout ended
};
// Lays text out with the current style, tab stops and left margin, then
// trims line ends as the formatter does for that alignment.
LayoutResult Layout(const std::string& text, int32_t mode, int32_t startX, int32_t widthLimit,
                    int32_t align, int tagsDisabled = 0, VmThread* L = nullptr);

// Lays text out and renders it; the runs are freed, the picture is the
// caller's (FreeTextGraphics).
int RenderText(const std::string& text, int32_t widthLimit, int32_t align, zvTextGraphics* out,
               std::vector<RunInfo>* placed = nullptr);

// A bitmap font in memory from glyph rows ('#' ink), characters 'A' onward;
// every glyph is as wide as its rows, the font's XSize its advance.
zvFont* MakeBitmapFont(int32_t height, int32_t baseline, int32_t advance,
                       const std::vector<std::vector<std::string>>& glyphs);
void FreeBitmapFont(zvFont* font);

// A picture as rows of characters: '.' where neither mask nor alpha is set,
// else the letter the colour map gives for the pixel's 0xRRGGBB colour ('?'
// for colours not in the map).
struct ColourName {
  uint32_t colour;
  char letter;
};
std::vector<std::string> PictureRows(const zvTextGraphics& g, const std::vector<ColourName>& names);
// With ZV_TEXT_PICTURES set to a directory, writes the picture there as
// name.png (scaled up 8 times, transparent where nothing is set) to look at.
void SavePictureForViewing(const zvTextGraphics& g, const std::string& name);
// The alpha byte at (x, y) (0 without an alpha plane).
int AlphaAt(const zvTextGraphics& g, int32_t x, int32_t y);
