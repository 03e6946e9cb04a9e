/*
 * Test-side wrappers around text layout and rendering. Layout and RenderText both go through
 * LayOut, which builds a request from TextCursor, TabStops and TextStyle. It runs LayoutText and
 * then, on success, TrimLineEnds. Describe copies the runs into RunInfo values before they are
 * freed. MakeBitmapFont builds a one-plane text font in memory and wraps it in a zvFont for
 * FreeBitmapFont to release. PictureRows, AlphaAt and SavePictureForViewing read rendered pictures
 * back, using the alpha plane when there is one and the 1-bit mask otherwise.
 */
#include "tests/objects/support/text_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>

#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/text_font.h"
#include "objects/text_state.h"
#include "platform/pictures/png_save.h"

std::ostream& operator<<(std::ostream& out, const RunInfo& run) {
  char colour[16];
  // Prints the colour as 8 hex digits, for example FF112233.
  snprintf(colour, sizeof colour, "%08X", run.fontColor);
  return out << "{\"" << run.text << "\" x " << run.x << " line " << run.line << " bits " << run.styleBits
             << " colour " << colour << "}";
}

DefaultFontScope::DefaultFontScope() : font(nullptr) {
  EXPECT_EQ(OpenFontService(&font), 0);
  CurrentFont = font;
  ResetTextState();
}

DefaultFontScope::~DefaultFontScope() {
  CurrentFont = nullptr;
  CloseFontService();
}

namespace {

std::vector<RunInfo> Describe(const zvTextRun* runs) {
  std::vector<RunInfo> out;
  for (const zvTextRun* r = runs; r; r = r->next)
    out.push_back({std::string(r->text, (size_t)r->length), r->x, r->line, r->style.styleBits,
                   r->style.fontColor});
  return out;
}

// Holds the results of one LayOut call: its error, the scratch text copy and colour stack buffers
// handed to LayoutText, and the layout.
struct Laid {
  int error = 0;
  std::vector<char> copy;
  std::vector<uint32_t> colours;
  zvTextLayout layout = {};
};

void LayOut(const std::string& text, const zvLayoutRequest& request, int32_t align, VmThread* L, Laid* laid) {
  // Both buffers get one zeroed slot per byte plus one. The colour stack starts empty with that
  // capacity.
  laid->copy.assign(text.size() + 1, 0);
  laid->colours.assign(text.size() + 1, 0);
  zvColourStack stack = {laid->colours.data(), 0, (int32_t)laid->colours.size()};
  laid->error = LayoutText(L, text.c_str(), &request, laid->copy.data(), &stack, &laid->layout);
  if (!laid->error) laid->error = TrimLineEnds(&laid->layout.runs, align);
}

zvLayoutRequest Request(int32_t mode, int32_t startX, int32_t widthLimit, int tagsDisabled) {
  zvLayoutRequest request = {};
  request.mode = mode;
  request.startX = startX;
  request.widthLimit = widthLimit;
  request.leftMargin = TextCursor.leftMargin;
  request.tagsDisabled = tagsDisabled;
  request.tabs = &TabStops;
  request.style = TextStyle;
  return request;
}

}  // namespace

LayoutResult Layout(const std::string& text, int32_t mode, int32_t startX, int32_t widthLimit, int32_t align,
                    int tagsDisabled, VmThread* L) {
  Laid laid;
  LayOut(text, Request(mode, startX, widthLimit, tagsDisabled), align, L, &laid);
  // The runs are described before FreeTextRuns releases them.
  LayoutResult result = {laid.error, Describe(laid.layout.runs), laid.layout.x, laid.layout.line};
  FreeTextRuns(laid.layout.runs);
  return result;
}

int RenderText(const std::string& text, int32_t widthLimit, int32_t align, zvTextGraphics* out,
               std::vector<RunInfo>* placed) {
  Laid laid;
  // Always position mode at x 0, with tags enabled and no VM thread.
  LayOut(text, Request(ZV_TEXT_POSITION_MODE, 0, widthLimit, 0), align, nullptr, &laid);
  *out = {};
  int error = laid.error;
  if (!error)
    error = RenderTextRuns(0, widthLimit, (TextStyle.styleBits & ZV_STYLE_ANTIALIAS) != 0, align,
                           laid.layout.runs, out);
  // Filled from whatever runs the layout left, even when an error occurred.
  if (placed) *placed = Describe(laid.layout.runs);
  FreeTextRuns(laid.layout.runs);
  return error;
}

zvFont* MakeBitmapFont(int32_t height, int32_t baseline, int32_t advance,
                       const std::vector<std::vector<std::string>>& glyphs) {
  int32_t bits = 0;
  for (const auto& g : glyphs) bits += g.empty() ? 0 : (int32_t)g[0].size();
  // The stride is the total glyph width rounded up to whole 16-bit words, plus 2 bytes. Glyphs 3
  // and 5 wide give 8 bits, so 2 + 2 = 4 bytes.
  int32_t modulo = (bits + 15) / 16 * 2 + 2;
  // Three glyphs make the last character 'C'.
  uint8_t hi = (uint8_t)('A' + glyphs.size() - 1);
  zvTextFont* tf = AllocTextFont(height, modulo, 1, 'A', hi, false, false, 0);
  tf->XSize = advance;
  tf->Baseline = baseline;
  int32_t at = 0;
  // Runs one step past the glyphs, to add a default glyph of width 0 just after them.
  for (size_t g = 0; g < glyphs.size() + 1; g++) {
    if (g == glyphs.size()) {
      tf->CharLoc[g] = (uint32_t)at << 16;  // the default glyph: nothing
      break;
    }
    int32_t w = glyphs[g].empty() ? 0 : (int32_t)glyphs[g][0].size();
    tf->CharLoc[g] = (uint32_t)at << 16 | (uint32_t)w;
    for (int32_t r = 0; r < height && r < (int32_t)glyphs[g].size(); r++)
      for (int32_t c = 0; c < w; c++)
        if (glyphs[g][r][c] == '#') SetMaskBit(tf->Planes[0] + (size_t)r * modulo, at + c, true);
    at += w;
  }
  IndexTextFontRows(tf);
  zvFont* font = (zvFont*)calloc(1, sizeof(zvFont));
  strcpy(font->name, "test.font");
  font->size = height;
  font->height = height;
  font->baseline = baseline;
  font->kind = ZV_FONT_BITMAP;
  font->handle = tf;
  return font;
}

void FreeBitmapFont(zvFont* font) {
  FreeTextFont((zvTextFont*)font->handle);
  free(font);
}

std::vector<std::string> PictureRows(const zvTextGraphics& g, const std::vector<ColourName>& names) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < g.height; y++) {
    std::string row;
    for (int32_t x = 0; x < g.fullWidth; x++) {
      // The alpha plane has a byte per pixel and the mask a bit per pixel. A pixel is set by a
      // nonzero byte or a set bit.
      bool set = g.alpha ? g.alpha->Planes[0][(size_t)y * g.alpha->BytesPerRow + x] != 0
                         : MaskBit(g.mask->Planes[0] + (size_t)y * g.mask->BytesPerRow, x);
      char c = '.';
      if (set) {
        // The top byte is dropped, so the map compares 0xRRGGBB only. When two names share a
        // colour, the last one wins.
        uint32_t colour = ReadPixelColor(g.bitmap, x, y, 0) & 0xFFFFFF;
        c = '?';
        for (const ColourName& n : names)
          if (n.colour == colour) c = n.letter;
      }
      row += c;
    }
    rows.push_back(row);
  }
  return rows;
}

int AlphaAt(const zvTextGraphics& g, int32_t x, int32_t y) {
  return g.alpha ? g.alpha->Planes[0][(size_t)y * g.alpha->BytesPerRow + x] : 0;
}

void SavePictureForViewing(const zvTextGraphics& g, const std::string& name) {
  const char* dir = getenv("ZV_TEXT_PICTURES");
  // Does nothing unless ZV_TEXT_PICTURES is set and a bitmap exists.
  if (!dir || !g.bitmap) return;
  // Each pixel becomes an 8x8 block, so a 3x2 picture saves as 24x16.
  const int32_t k = 8;
  int32_t w = g.fullWidth * k, h = g.height * k;
  std::vector<uint8_t> argb((size_t)w * h * 4);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      int32_t sx = x / k, sy = y / k;
      uint32_t c = ReadPixelColor(g.bitmap, sx, sy, 0);
      int a = g.alpha ? AlphaAt(g, sx, sy)
                      : (MaskBit(g.mask->Planes[0] + (size_t)sy * g.mask->BytesPerRow, sx) ? 255 : 0);
      // Each output pixel is stored as alpha, red, green, blue.
      uint8_t* p = &argb[((size_t)y * w + x) * 4];
      p[0] = (uint8_t)a;
      p[1] = (uint8_t)(c >> 16);
      p[2] = (uint8_t)(c >> 8);
      p[3] = (uint8_t)c;
    }
  SavePNGAlpha((std::string(dir) + "/" + name + ".png").c_str(), argb.data(), w, h, 1);
}
