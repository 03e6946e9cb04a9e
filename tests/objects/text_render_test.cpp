// Rendered text pictures: synthetic styles, edges, shadows, transparency and
// alignment, compared pixel by pixel with what the drawing rules give.
#include <gtest/gtest.h>

#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "objects/text_compose.h"
#include "objects/text_state.h"
#include "tests/objects/support/font_fixture.h"
#include "tests/objects/support/text_fixture.h"

namespace {

typedef std::vector<std::string> Rows;

constexpr uint32_t WHITE = 0xFFFFFF, RED = 0xFF0000, BLUE = 0x0000FF;
// Colours PictureRows may turn into letters; the expected rows use w, r, b and '.'.
const std::vector<ColourName> NAMES = {{WHITE, 'w'}, {RED, 'r'}, {BLUE, 'b'}};

// A 3-pixel font, 7 rows high with its baseline at 4 (3 rows below it, an
// odd number): A is a bar down column 1, B one pixel at (1, 2).
std::vector<std::vector<std::string>> Glyphs(int height) {
  // Each glyph is three columns wide and the font's full height: A is lit in column 1 on every
  // row, B only at row 2.
  std::vector<std::string> bar(height, ".#."), dot(height, "...");
  dot[2] = ".#.";
  return {bar, dot};
}

// Every test starts with the 7-row font, baseline 4, made current with a freshly reset style.
class TextRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { UseFont(7, 4); }
  void TearDown() override {
    CurrentFont = nullptr;
    if (font) FreeBitmapFont(font);
  }
  void UseFont(int height, int baseline) {
    // The previous font is freed before a new one replaces it, and the style is reset each time.
    // Tests therefore set their style bits after UseFont.
    if (font) FreeBitmapFont(font);
    font = MakeBitmapFont(height, baseline, 3, Glyphs(height));
    CurrentFont = font;
    ResetTextState();
  }
  Rows Render(const std::string& text, zvTextGraphics* g, const std::string& name) {
    EXPECT_EQ(RenderText(text, 0, POS_LEFT, g), 0);
    SavePictureForViewing(*g, name);
    // A render that made no bitmap gives empty rows, so the comparison fails instead of crashing.
    return g->bitmap ? PictureRows(*g, NAMES) : Rows();
  }
  zvFont* font = nullptr;
};

TEST_F(TextRenderTest, ItalicShearsRowsInsideRoomRoundedUp) {
  TextStyle.styleBits |= ZV_STYLE_ITALIC;
  zvTextGraphics g;
  // Worked column: the bar's column 1 plus a row shift plus 2 columns of room, so row 0 lands at 1
  // + 1 + 2 = 4 and row 6 at 1 - 2 + 2 = 1.
  Rows rows = Render("A", &g, "italic");
  // Row j moves by floor((4 - j - 1) / 2): 1, 1, 0, 0, -1, -1, -2. Three rows
  // below the baseline need two columns of room on the left, not one.
  EXPECT_EQ(rows, (Rows{"....w..", "....w..", "...w...", "...w...", "..w....", "..w....", ".w.....",
                        "......."}));
  EXPECT_EQ(g.offsetX, -2);
  EXPECT_EQ(g.offsetY, 0);
  EXPECT_NE(g.mask, nullptr);
  EXPECT_EQ(g.alpha, nullptr);
  FreeTextGraphics(&g);
}

TEST_F(TextRenderTest, SyntheticBoldDoublesEachColumn) {
  struct Case {
    uint32_t bits;
    const char* text;
    Rows rows;
  };
  // Bold repeats each lit column one to the right and widens the picture by one: B's dot at column
  // 1 also fills column 2. Under italic each sheared row is doubled the same way.
  const Case cases[] = {
      {ZV_STYLE_BOLD, "B", {"....", "....", ".ww.", "....", "....", "....", "....", "...."}},
      {ZV_STYLE_BOLD | ZV_STYLE_ITALIC, "A",
       {"....ww..", "....ww..", "...ww...", "...ww...", "..ww....", "..ww....", ".ww.....", "........"}},
  };
  for (const Case& c : cases) {
    ResetTextState();
    TextStyle.styleBits |= c.bits;
    zvTextGraphics g;
    EXPECT_EQ(Render(c.text, &g, "bold" + std::to_string(c.bits)), c.rows) << c.bits;
    FreeTextGraphics(&g);
  }
}

TEST_F(TextRenderTest, UnderlineRowFollowsTheFontsProportions) {
  struct Case {
    int height, baseline, firstRow, thickness;
  };
  // u = (height - baseline) / 3, at least 1, from baseline + u; a font with
  // no room below its baseline underlines at the baseline, one with one row
  // below it on the row after.
  const Case cases[] = {{7, 4, 5, 1}, {10, 4, 6, 2}, {6, 6, 6, 1}, {7, 6, 7, 1}, {12, 3, 6, 3}};
  for (const Case& c : cases) {
    UseFont(c.height, c.baseline);
    TextStyle.styleBits |= ZV_STYLE_UNDERLINED;
    zvTextGraphics g;
    Rows rows = Render("BB", &g, "underline" + std::to_string(c.height));
    // The picture is one row taller than the font, and each "BB" row is 6 wide.
    ASSERT_EQ((int)rows.size(), c.height + 1);
    for (int y = 0; y < c.height + 1; y++) {
      std::string want = y >= c.firstRow && y < c.firstRow + c.thickness ? "wwwwww" : "......";
      // Rows outside the underline show only B's dots at row 2, in columns 1 and 4.
      if (y == 2 && want == "......") want = ".w..w.";
      EXPECT_EQ(rows[y], want) << "font " << c.height << "/" << c.baseline << " row " << y;
    }
    FreeTextGraphics(&g);
  }
}

TEST_F(TextRenderTest, EdgeSurroundsTheGlyphAndShadowFallsBehind) {
  struct Case {
    const char* name;
    uint32_t bits;
    Rows rows;
    int offsetX, offsetY;
  };
  // The shadow here goes in direction 3, which puts B's dot (1, 2) at (3, 4). In "shadowedge" the
  // offset is -1, so the dot sits at (2, 3) and its red square covers 1..3, 2..4. The shadow
  // square is centred at (4, 5), 7 wide = 3 + 2 + 2 and 12 high = 8 + 2 + 2, with red winning
  // where they overlap.
  const Case cases[] = {
      {"edge", ZV_STYLE_EDGE,
       {".....", ".....", ".rrr.", ".rwr.", ".rrr.", ".....", ".....", ".....", ".....", "....."}, -1, -1},
      {"shadow", ZV_STYLE_SHADOW,
       {".....", ".....", ".w...", ".....", "...b.", ".....", ".....", ".....", ".....", "....."}, 0, 0},
      // The shadow is dilated like the edge, and the edge drawn over it.
      {"shadowedge", ZV_STYLE_SHADOW | ZV_STYLE_EDGE,
       {".......", ".......", ".rrr...", ".rwr...", ".rrrbb.", "...bbb.", "...bbb.", ".......", ".......",
        ".......", ".......", "......."},
       -1, -1},
  };
  for (const Case& c : cases) {
    ResetTextState();
    TextStyle.styleBits |= c.bits;
    TextStyle.edgeColor = RED;
    TextStyle.edgeSize = 1;
    TextStyle.shadowColor = BLUE;
    TextStyle.shadowDistance = 2;
    zvTextGraphics g;
    EXPECT_EQ(Render("B", &g, c.name), c.rows) << c.name;
    EXPECT_EQ(g.offsetX, c.offsetX) << c.name;
    EXPECT_EQ(g.offsetY, c.offsetY) << c.name;
    FreeTextGraphics(&g);
  }
}

TEST_F(TextRenderTest, ShadowGoesTheWayOfItsDirection) {
  const struct {
    int direction, dx, dy;
  } cases[] = {{0, 0, -3}, {1, 3, -3}, {2, 3, 0}, {3, 3, 3}, {4, 0, 3},
               {5, -3, 3}, {6, -3, 0}, {7, -3, -3}, {8, 3, 3}, {200, 3, 3}};
  for (const auto& c : cases) {
    ResetTextState();
    TextStyle.styleBits |= ZV_STYLE_SHADOW;
    TextStyle.shadowColor = BLUE;
    TextStyle.shadowDistance = 3;
    TextStyle.shadowDirection = (uint8_t)c.direction;
    zvTextGraphics g;
    Rows rows = Render("B", &g, "direction" + std::to_string(c.direction));
    // The glyph pixel at (1, 2) of the text, the shadow pixel beside it.
    int gx = 1 - g.offsetX, gy = 2 - g.offsetY;
    // Only westward and northward shadows push the origin; every direction grows the picture by
    // |dx| and |dy|.
    EXPECT_EQ(g.offsetX, std::min(c.dx, 0)) << c.direction;
    EXPECT_EQ(g.offsetY, std::min(c.dy, 0)) << c.direction;
    EXPECT_EQ(g.fullWidth, 3 + std::abs(c.dx)) << c.direction;
    EXPECT_EQ(g.height, 8 + std::abs(c.dy)) << c.direction;
    int set = 0;
    for (const std::string& r : rows) set += (int)std::count_if(r.begin(), r.end(), [](char x) { return x != '.'; });
    // Exactly two lit pixels are expected: the glyph and its shadow.
    EXPECT_EQ(set, 2) << c.direction;
    EXPECT_EQ(rows[gy][gx], 'w') << c.direction;
    EXPECT_EQ(rows[gy + c.dy][gx + c.dx], 'b') << c.direction;
    FreeTextGraphics(&g);
  }
}

TEST_F(TextRenderTest, TransparentColoursWriteAnAlphaChannel) {
  struct Case {
    const char* name;
    uint32_t bits, fontColor, edgeColor;
    int glyphAlpha, edgeAlpha;
  };
  // The top byte of a colour is its transparency, so the alpha written is 255 minus that byte:
  // 0x40 gives 191. A font colour of 0xFF000000 gives alpha 0 over the edge, which leaves a hollow
  // outline.
  const Case cases[] = {
      {"glass", 0, 0x40FFFFFF, RED, 255 - 0x40, 0},
      {"glassedge", ZV_STYLE_EDGE, WHITE, 0x80FF0000, 255, 255 - 0x80},
      // An invisible font colour over an edge leaves a hollow outline.
      {"hollow", ZV_STYLE_EDGE, 0xFF000000, RED, 0, 255},
  };
  for (const Case& c : cases) {
    ResetTextState();
    TextStyle.styleBits |= c.bits;
    TextStyle.fontColor = c.fontColor;
    TextStyle.edgeColor = c.edgeColor;
    TextStyle.edgeSize = 1;
    zvTextGraphics g;
    Render("B", &g, c.name);
    ASSERT_NE(g.alpha, nullptr) << c.name;
    EXPECT_EQ(g.mask, nullptr) << c.name;
    int gx = 1 - g.offsetX, gy = 2 - g.offsetY;
    EXPECT_EQ(AlphaAt(g, gx, gy), c.glyphAlpha) << c.name;
    if (c.bits & ZV_STYLE_EDGE) {
      // Diagonal neighbours of the dot lie inside a 1-pixel edge square, so they carry the edge
      // alpha.
      EXPECT_EQ(AlphaAt(g, gx - 1, gy - 1), c.edgeAlpha) << c.name;
      EXPECT_EQ(AlphaAt(g, gx + 1, gy + 1), c.edgeAlpha) << c.name;
      EXPECT_EQ(ReadPixelColor(g.bitmap, gx + 1, gy, 0) & 0xFFFFFF, RED) << c.name;
    }
    // (0, 0) falls outside both the dot and its edge in every case, so its alpha must be 0.
    EXPECT_EQ(AlphaAt(g, 0, 0), 0) << c.name;
    FreeTextGraphics(&g);
  }
}

// A shadow and edge colour with transparency is only looked at when its style is on.
TEST_F(TextRenderTest, UnusedTransparentColoursKeepTheMask) {
  // With neither edge nor shadow bits set, these transparent colours must not cause an alpha
  // channel; the 1-bit mask stays.
  TextStyle.edgeColor = 0x80FF0000;
  TextStyle.shadowColor = 0x80000000;
  zvTextGraphics g;
  Render("B", &g, "unused");
  EXPECT_NE(g.mask, nullptr);
  EXPECT_EQ(g.alpha, nullptr);
  FreeTextGraphics(&g);
}

TEST(TextAlignTest, ShorterLinesAlignAgainstTheLongest) {
  DefaultFontScope scope;
  struct Case {
    int32_t align, shift;
  };
  // "aaaa" ends at 32, "bb" at 16.
  const Case cases[] = {{POS_LEFT, 0}, {POS_RIGHT, 16}, {POS_CENTER, 8}, {12345, 0}};
  for (const Case& c : cases) {
    zvTextGraphics g;
    std::vector<RunInfo> runs;
    ASSERT_EQ(RenderText("aaaa\nbb", 200, c.align, &g, &runs), 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].x, c.shift) << c.align;
    // The expected rows are built from the font's own glyphs: the first line, then the second
    // shifted, then a blank row for the picture's extra row.
    Rows want = DrawnRows(scope.font, "aaaa", 32, 8);
    Rows second = DrawnRows(scope.font, "bb", 32, 8, c.shift);
    want.insert(want.end(), second.begin(), second.end());
    want.push_back(std::string(32, '.'));
    Rows got;
    for (std::string r : PictureRows(g, {{WHITE, '#'}})) got.push_back(r);
    EXPECT_EQ(got, want) << c.align;
    EXPECT_EQ(g.visibleWidth, 32);
    FreeTextGraphics(&g);
  }
}

TEST(TextAlignTest, EdgeWidensThePictureAroundTheOrigin) {
  DefaultFontScope scope;
  zvTextGraphics plain, edged;
  ASSERT_EQ(RenderText("Hi", 0, POS_LEFT, &plain), 0);
  TextStyle.styleBits |= ZV_STYLE_EDGE;
  ASSERT_EQ(RenderText("Hi", 0, POS_LEFT, &edged), 0);
  SavePictureForViewing(edged, "default_edge");
  // The default edge of 2 adds 2 on each side, so width and height grow by 4 and the origin moves
  // to -2, -2.
  EXPECT_EQ(edged.fullWidth, plain.fullWidth + 4);
  EXPECT_EQ(edged.height, plain.height + 4);
  EXPECT_EQ(edged.offsetX, -2);
  EXPECT_EQ(edged.offsetY, -2);
  // The glyphs themselves sit 2 pixels in, in the font colour.
  for (int y = 0; y < plain.height; y++)
    for (int x = 0; x < plain.fullWidth; x++)
      if (MaskBit(plain.mask->Planes[0] + (size_t)y * plain.mask->BytesPerRow, x)) {
        EXPECT_EQ(ReadPixelColor(edged.bitmap, x + 2, y + 2, 0) & 0xFFFFFF, WHITE) << x << "," << y;
      }
  FreeTextGraphics(&plain);
  FreeTextGraphics(&edged);
}

TEST(TextAlignTest, VisibleWidthIsCutAtTheLimit) {
  DefaultFontScope scope;
  zvTextGraphics g;
  // A word wider than the limit stays whole but shows only up to the limit.
  ASSERT_EQ(RenderText("abcdefgh ij", 20, POS_LEFT, &g), 0);
  EXPECT_GE(g.fullWidth, 20);
  EXPECT_EQ(g.visibleWidth, 20);
  EXPECT_EQ(g.height, 17);
  FreeTextGraphics(&g);
}

// What a picture shows at (x, y): its colour where mask or alpha is set,
// with the alpha; -1 where nothing is.
int64_t Shown(const zvTextGraphics& g, int32_t x, int32_t y) {
  // The mask decides when there is one, otherwise any nonzero alpha. Colour is shifted up 8 bits
  // and alpha placed below it, so one comparison checks both.
  bool set = g.mask ? MaskBit(g.mask->Planes[0] + (size_t)y * g.mask->BytesPerRow, x) : AlphaAt(g, x, y) != 0;
  if (!set) return -1;
  return int64_t(ReadPixelColor(g.bitmap, x, y, 0) & 0xFFFFFF) << 8 | AlphaAt(g, x, y);
}

// A word far wider than the limit is drawn only a little past it, and shows
// up to the limit what its whole picture shows: shadows, edges and slants
// that reach back into view from glyphs past the limit included.
TEST(TextAlignTest, APictureCutAtTheLimitShowsWhatTheWholeWordShows) {
  DefaultFontScope scope;
  struct Case {
    const char* name;
    uint32_t bits;
    uint8_t direction, distance, edge;
    uint32_t fontColour;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, 0xFFFFFF},
      {"shadow west", ZV_STYLE_SHADOW, ZV_SHADOW_WEST, 64, 0, 0xFFFFFF},
      {"shadow north-west", ZV_STYLE_SHADOW, ZV_SHADOW_NORTHWEST, 64, 0, 0xFFFFFF},
      {"edge", ZV_STYLE_EDGE, 0, 0, 8, 0xFFFFFF},
      {"shadow south-west and edge", ZV_STYLE_SHADOW | ZV_STYLE_EDGE, ZV_SHADOW_SOUTHWEST, 64, 8, 0xFFFFFF},
      {"bold italic", ZV_STYLE_BOLD | ZV_STYLE_ITALIC, 0, 0, 0, 0xFFFFFF},
      {"half transparent, shadow west", ZV_STYLE_SHADOW, ZV_SHADOW_WEST, 64, 0, 0x80FFFFFF},
  };
  std::string word;
  // 60 copies of an 11-character word give 660 glyphs with no space to wrap at.
  for (int i = 0; i < 60; i++) word += "Wide_words_";
  for (const Case& c : cases) {
    ResetTextState();
    TextStyle.styleBits |= c.bits;
    TextStyle.shadowDirection = c.direction;
    TextStyle.shadowDistance = c.distance;
    TextStyle.edgeSize = c.edge;
    TextStyle.fontColor = c.fontColour;
    TextStyle.shadowColor = 0x0000FF;
    TextStyle.edgeColor = 0xFF0000;
    zvTextGraphics whole, cut;
    ASSERT_EQ(RenderText(word, 0, POS_LEFT, &whole), 0) << c.name;
    ASSERT_EQ(RenderText(word, 40, POS_LEFT, &cut), 0) << c.name;
    EXPECT_LT(cut.fullWidth, whole.fullWidth / 4) << c.name;
    // The visible part reaches 40 pixels past the text origin: a west shadow of 64 gives offsetX
    // -64 and a visible width of 104.
    EXPECT_EQ(cut.visibleWidth, 40 - cut.offsetX) << c.name;
    EXPECT_EQ(cut.offsetX, whole.offsetX) << c.name;
    ASSERT_EQ(cut.height, whole.height) << c.name;
    int differences = 0;
    for (int32_t y = 0; y < cut.height; y++)
      for (int32_t x = 0; x < cut.visibleWidth; x++) differences += Shown(cut, x, y) != Shown(whole, x, y);
    EXPECT_EQ(differences, 0) << c.name;
    FreeTextGraphics(&whole);
    FreeTextGraphics(&cut);
  }
}

TEST(TextEdgeCoverageTest, SumsKeepTheirHighBits) {
  // 17 x 17 offsets of coverage 240 meet in the middle: 69360, more than 16
  // bits hold; averaged over 17 it caps at 255.
  const int e = 8, t = 20, n = 20, stride = t + 2 * e + 1, rows = n + 2 * e + 1;
  zvPlane* cov = AllocChunkyPlane(t, n, 1);
  memset(cov->Planes[0], 240, (size_t)t * n);
  std::vector<uint32_t> sums((size_t)stride * rows);
  std::vector<uint16_t> out((size_t)stride * rows);
  SumEdgeCoverage(cov, t, n, e, sums.data(), out.data(), stride);
  EXPECT_EQ(sums[(size_t)(n / 2 + e) * stride + t / 2 + e], 289u * 240u);
  EXPECT_EQ(out[(size_t)(n / 2 + e) * stride + t / 2 + e], 255);
  // A corner sees one offset: 240 / 17.
  EXPECT_EQ(out[0], 240 / 17);
  FreePlane(cov);
}

TEST(TextEdgeCoverageTest, OnePixelSpreadsOverTheEdgeSquare) {
  const int e = 1, t = 3, n = 3, stride = 8, rows = n + 2 * e + 1;
  zvPlane* cov = AllocChunkyPlane(t, n, 1);
  cov->Planes[0][1 * cov->BytesPerRow + 1] = 255;
  // Both buffers start filled with 7, so every checked cell proves it was written, zeros included.
  std::vector<uint32_t> sums((size_t)stride * rows, 7);
  std::vector<uint16_t> out((size_t)stride * rows, 7);
  SumEdgeCoverage(cov, t, n, e, sums.data(), out.data(), stride);
  for (int r = 0; r < t + 2 * e + 1; r++)
    for (int k = 0; k < t + 2 * e + 1; k++)
      EXPECT_EQ(out[(size_t)r * stride + k], r >= 1 && r <= 3 && k >= 1 && k <= 3 ? 85 : 0) << r << "," << k;
  FreePlane(cov);
}

TEST(TextBlitTest, CoverageToAlphaScalesAndClips) {
  const uint16_t values[2][3] = {{0, 100, 255}, {300, 51, 0}};
  struct Case {
    int x, y, transparency;
    std::vector<int> want;  // 3 x 2 alpha plane, starting filled with 9
  };
  // Zero coverage leaves the 9 in place and 300 is capped at 255. At transparency 128 the numbers
  // match coverage × (255 - 128) / 255 rounded down: 100 → 49, 255 → 127, 51 → 25. At (1, 1) only
  // source (1, 0), which is 100, lands on a cell with coverage.
  const Case cases[] = {
      {0, 0, 0, {9, 100, 255, 255, 51, 9}},
      {0, 0, 128, {9, 49, 127, 127, 25, 9}},
      // Left of the plane: the source moves along.
      {-1, 0, 0, {100, 255, 9, 51, 9, 9}},
      {1, 1, 0, {9, 9, 9, 9, 9, 100}},
  };
  for (const Case& c : cases) {
    zvPlane* alpha = AllocChunkyPlane(3, 2, 1);
    memset(alpha->Planes[0], 9, 6);
    WriteCoverageToAlpha(&values[0][0], alpha,
                         {.dx = c.x, .dy = c.y, .width = 3, .height = 2, .sourceWidth = 3, .sourceHeight = 2,
                          .destWidth = 3, .destHeight = 2},
                         c.transparency);
    std::vector<int> got(alpha->Planes[0], alpha->Planes[0] + 6);
    EXPECT_EQ(got, c.want) << c.x << "," << c.y << " t " << c.transparency;
    FreePlane(alpha);
  }
}

TEST(TextBlitTest, StampsClipAndMoveTheSource) {
  zvPlane* plane = AllocMaskPlane(nullptr, 4, 1, 1);
  SetMaskBit(plane->Planes[0], 0, true);
  SetMaskBit(plane->Planes[0], 3, true);
  struct Case {
    int x;
    const char* want;
  };
  // The source has pixels 0 and 3 set. At -1 only pixel 3 lands, at column 2. At 2 pixel 0 lands
  // at 2 and pixel 3 falls off. At ±4 nothing lands, and each landed pixel takes the red colour.
  const Case cases[] = {{0, "#..#"}, {-1, "..#."}, {2, "..#."}, {-4, "...."}, {4, "...."}};
  for (const Case& c : cases) {
    zvBitmap* bitmap = AllocScreenBitmap(4, 1);
    zvPlane* mask = AllocMaskPlane(nullptr, 4, 1, 1);
    BlitTextPlane(plane, bitmap, mask, nullptr,
                  {.dx = c.x, .width = 4, .height = 1, .sourceWidth = 4, .sourceHeight = 1, .destWidth = 4,
                   .destHeight = 1},
                  RED);
    std::string got;
    for (int x = 0; x < 4; x++) {
      bool set = MaskBit(mask->Planes[0], x);
      got += set ? '#' : '.';
      if (set) {
        EXPECT_EQ(ReadPixelColor(bitmap, x, 0, 0) & 0xFFFFFF, RED);
      }
    }
    EXPECT_EQ(got, c.want) << c.x;
    DisposeBitmap(bitmap);
    FreeMaskPlane(mask);
  }
  FreeMaskPlane(plane);
}

}  // namespace
