// Fuzz target: the text formatter on any text. Byte 0 chooses the mode
// (bits 0-1), whether tags are read (bit 2), the alignment (bits 3-4) and
// the starting style (bits 5-7: bold, italic, underline, edge and shadow by
// turns); byte 1 the width limit in characters (0: none). The rest, up to a
// NUL, is the text. Every run must point into the tag-free copy, lie on a
// line the layout reached and measure what its characters measure; the
// picture must be as large as it says; FormatText must agree with the layout
// on success or failure.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "gfx/position.h"
#include "objects/font.h"
#include "objects/text_format.h"
#include "objects/text_objects.h"
#include "objects/text_state.h"

namespace {

const uint32_t STYLES[8] = {0, ZV_STYLE_BOLD, ZV_STYLE_ITALIC, ZV_STYLE_UNDERLINED, ZV_STYLE_EDGE,
                            ZV_STYLE_SHADOW, ZV_STYLE_BOLD | ZV_STYLE_ITALIC | ZV_STYLE_EDGE,
                            ZV_STYLE_SHADOW | ZV_STYLE_EDGE | ZV_STYLE_UNDERLINED};
const int32_t ALIGNS[4] = {POS_LEFT, POS_CENTER, POS_RIGHT, 0};

bool KnownError(int error) {
  switch (error) {
    case 1000: case 1018: case 1024: case 1033: case 1042: case 1055: case 1107: case 1250: case 1251: case 1252:
      return true;
    default:
      return false;
  }
}

int CheckLayout(const std::string& text, int32_t mode, int32_t width, int32_t align, int tagsDisabled) {
  std::vector<char> copy(text.size() + 1, 0);
  std::vector<uint32_t> colours(text.size() + 1);
  zvColourStack stack = {colours.data(), 0, (int32_t)colours.size()};
  zvLayoutRequest request = {};
  request.mode = mode;
  request.widthLimit = width;
  request.tagsDisabled = tagsDisabled;
  request.tabs = &TabStops;
  request.style = TextStyle;
  zvTextLayout layout = {};
  int error = LayoutText(nullptr, text.c_str(), &request, copy.data(), &stack, &layout);
  if (!error) error = TrimLineEnds(&layout.runs, align);
  if (error) {
    if (!KnownError(error)) FuzzFail("an unknown layout error");
    FreeTextRuns(layout.runs);
    return error;
  }
  size_t copied = strlen(copy.data());
  if (copied > text.size()) FuzzFail("the copy is longer than the text");
  for (const zvTextRun* r = layout.runs; r; r = r->next) {
    if (r->length < 0 || r->text < copy.data() || r->text + r->length > copy.data() + copied)
      FuzzFail("a run outside the copy");
    if (r->line < 0 || r->line > layout.line || r->line % 8) FuzzFail("a run off the lines");
    zvTextExtent e;
    MeasureTextRun(r->text, r->length, &e, &r->style);
    if (e.width != r->extent.width || e.width != r->length * 8) FuzzFail("a run measured wrongly");
  }
  if (layout.runs) {
    zvTextGraphics g;
    int rendered = RenderTextRuns(0, width, 0, align, layout.runs, &g);
    if (rendered == 0) {
      if (!g.bitmap || g.bitmap->Width != g.fullWidth || g.bitmap->Height != g.height ||
          g.visibleWidth > g.fullWidth || g.visibleWidth < 1 || g.offsetX > 0 || g.offsetY > 0 ||
          (!g.mask == !g.alpha))
        FuzzFail("a picture that is not what it says");
      FreeTextGraphics(&g);
    } else if (rendered != 1000) {
      FuzzFail("an unknown render error");
    }
  }
  FreeTextRuns(layout.runs);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zvFont* font = nullptr;
  if (!font && OpenFontService(&font) != 0) FuzzFail("no default font");
  if (size < 2) return 0;
  CurrentFont = font;
  ResetTextState();
  int32_t mode = data[0] & 3;
  if (mode == 3) mode = ZV_TEXT_PRINT_MODE;
  int tagsDisabled = data[0] >> 2 & 1;
  int32_t align = ALIGNS[data[0] >> 3 & 3];
  TextStyle.styleBits |= STYLES[data[0] >> 5];
  TextStyle.edgeSize = 1 + (data[1] & 7);
  int32_t width = (data[1] >> 3) * 8;
  TabStops.count = 3;
  TabStops.stops[0] = 16;
  TabStops.stops[1] = 40;
  TabStops.stops[2] = 40;
  TextCursor = {0, 0, 0, width ? width - 1 : 639};
  // Long texts only repeat what short ones show, at the cost of wide pictures.
  std::string text((const char*)data + 2, strnlen((const char*)data + 2, std::min<size_t>(size - 2, 600)));
  int laid = CheckLayout(text, mode, width, mode == ZV_TEXT_PRINT_MODE ? 0 : align, tagsDisabled);
  int formatted = FormatText(nullptr, mode, 1, text.c_str(), 0, 0, width, align, tagsDisabled);
  if (laid && formatted != laid) FuzzFail("FormatText and the layout disagree on an error");
  if (!laid && formatted && formatted != 1000 && formatted != 1033) FuzzFail("FormatText failed a good layout");
  if (mode == ZV_TEXT_OBJECT_MODE && formatted == 0) {
    zvTextObject* o = FindTextObject(1);
    if (!o || !o->bitmap || o->width > o->bitmap->Width || o->height != o->bitmap->Height)
      FuzzFail("a text object that is not what it says");
  }
  FreeAllTextObjects();
  return 0;
}
