// Antialiased text pictures with an outline font: coverage as alpha, the
// softened edge around the glyphs, the hollow outline, and runs whose
// kerning does not look past their end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/plane.h"
#include "gfx/position.h"
#include "gfx/raster.h"
#include "objects/text_state.h"
#include "tests/objects/support/font_fixture.h"
#include "tests/objects/support/text_fixture.h"

namespace {

// Fixture for outline-font tests: each test opens the font service, writes an outline font and its
// tag file into a temporary directory, loads that font at size 20, makes it current and resets the
// text state. ASSERT in SetUp ends the test if the font cannot antialias.
class TextAntialiasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenFontService(&defaultFont), 0);
    dir.Write("sans.font", WriteOutlineContents());
    dir.Write("sans.otag", WriteOtag(TestOtag{"freetype", "", ZV_TEST_OUTLINE_FILE}));
    ASSERT_EQ(OpenFontFile(dir.File("sans.font").c_str(), 20, &font), 0);
    ASSERT_TRUE(font->antialiasCapable);
    CurrentFont = font;
    ResetTextState();
    // Antialiasing is switched on after the reset so that it is in effect for every test in this
    // fixture.
    TextStyle.styleBits |= ZV_STYLE_ANTIALIAS;
  }
  void TearDown() override {
    // CurrentFont is cleared before the font is freed, so the global is not left pointing at a
    // released font. The font is freed only if loading got that far.
    CurrentFont = nullptr;
    if (font) FreeFont(font);
    CloseFontService();
  }
  // The glyph coverage of the text alone, placed where the picture has its origin.
  std::vector<uint8_t> Coverage(const std::string& text, const zvTextGraphics& g) {
    // Renders only the glyphs into a one-byte-per-pixel plane the size of the picture. Passing
    // -offsetX, -offsetY moves the glyph origin to where the picture has it: with an edge of 3
    // both offsets are -3, so the glyphs land 3 pixels in.
    zvPlane* plane = AllocChunkyPlane(g.fullWidth, g.height, 1);
    RenderFontText(font, plane, nullptr, -g.offsetX, -g.offsetY, text.data(), (int32_t)text.size(),
                   ZV_STYLE_ANTIALIAS, g.fullWidth, g.height);
    std::vector<uint8_t> out((size_t)g.fullWidth * g.height);
    // Rows are read through BytesPerRow rather than fullWidth, because a plane row can be wider
    // than the picture.
    for (int y = 0; y < g.height; y++)
      for (int x = 0; x < g.fullWidth; x++) out[(size_t)y * g.fullWidth + x] = plane->Planes[0][y * plane->BytesPerRow + x];
    FreePlane(plane);
    return out;
  }
  TempDir dir;
  zvFont* defaultFont = nullptr;
  zvFont* font = nullptr;
};

TEST_F(TextAntialiasTest, CoverageBecomesTheAlphaChannel) {
  zvTextGraphics g;
  // With no edge or shadow, the alpha channel must equal the coverage pixel for pixel, no mask is
  // made, and every inked pixel carries the white font colour.
  ASSERT_EQ(RenderText("Hog", 0, POS_LEFT, &g), 0);
  SavePictureForViewing(g, "aa_plain");
  ASSERT_NE(g.alpha, nullptr);
  EXPECT_EQ(g.mask, nullptr);
  std::vector<uint8_t> cov = Coverage("Hog", g);
  int ink = 0;
  for (int y = 0; y < g.height; y++)
    for (int x = 0; x < g.fullWidth; x++) {
      uint8_t c = cov[(size_t)y * g.fullWidth + x];
      ASSERT_EQ(AlphaAt(g, x, y), c) << x << "," << y;
      if (c) {
        ink++;
        EXPECT_EQ(ReadPixelColor(g.bitmap, x, y, 0) & 0xFFFFFF, 0xFFFFFFu);
      }
    }
  // Requiring more than 50 inked pixels stops an empty picture from passing the comparison.
  EXPECT_GT(ink, 50);
  FreeTextGraphics(&g);
}

TEST_F(TextAntialiasTest, EdgeReachesItsSizeAroundTheInk) {
  struct Case {
    uint32_t fontColor;
    int edgeSize;
  };
  // The cases are opaque white with edge 3, font colour 0xFF000000 with edge 2, where solid ink
  // must come out fully transparent, and a wide edge of 8.
  for (const Case& c : {Case{0xFFFFFF, 3}, Case{0xFF000000, 2}, Case{0xFFFFFF, 8}}) {
    ResetTextState();
    TextStyle.styleBits |= ZV_STYLE_ANTIALIAS | ZV_STYLE_EDGE;
    TextStyle.edgeSize = (uint8_t)c.edgeSize;
    TextStyle.edgeColor = 0x0000FF;
    TextStyle.fontColor = c.fontColor;
    zvTextGraphics g;
    ASSERT_EQ(RenderText("Hl", 0, POS_LEFT, &g), 0);
    SavePictureForViewing(g, "aa_edge" + std::to_string(c.edgeSize));
    EXPECT_EQ(g.offsetX, -c.edgeSize);
    EXPECT_EQ(g.offsetY, -c.edgeSize);
    std::vector<uint8_t> cov = Coverage("Hl", g);
    // Looks for any coverage in the (2d+1)-square around (x, y), clipped to the picture. With d =
    // edgeSize this is the area the edge may reach.
    auto inkNear = [&](int x, int y, int d) {
      for (int j = std::max(0, y - d); j <= std::min(g.height - 1, y + d); j++)
        for (int i = std::max(0, x - d); i <= std::min(g.fullWidth - 1, x + d); i++)
          if (cov[(size_t)j * g.fullWidth + i]) return true;
      return false;
    };
    for (int y = 0; y < g.height; y++)
      for (int x = 0; x < g.fullWidth; x++) {
        int a = AlphaAt(g, x, y);
        uint8_t ink = cov[(size_t)y * g.fullWidth + x];
        // Partly covered pixels are left unchecked. Only far pixels, solid ink and bare pixels
        // right beside the ink are held to exact rules.
        if (!inkNear(x, y, c.edgeSize)) {
          EXPECT_EQ(a, 0) << "edge beyond its size at " << x << "," << y;
        } else if (ink == 255) {
          // Solid ink: the glyph in the font colour, or cut out of the edge.
          EXPECT_EQ(a, c.fontColor >> 24 == 255 ? 0 : 255) << x << "," << y;
        } else if (!ink && inkNear(x, y, 1) && c.edgeSize >= 2) {
          // Right beside the ink the softened edge is strong and blue.
          EXPECT_GT(a, 100) << x << "," << y;
          EXPECT_EQ(ReadPixelColor(g.bitmap, x, y, 0) & 0xFFFFFF, 0x0000FFu) << x << "," << y;
        }
      }
    FreeTextGraphics(&g);
  }
}

TEST_F(TextAntialiasTest, ShadowAloneFollowsTheCoverage) {
  // An east shadow 30 pixels away shifts a copy of the coverage 30 columns right. The loop only
  // compares columns whose shifted copy still falls inside the picture.
  TextStyle.styleBits |= ZV_STYLE_SHADOW;
  TextStyle.shadowColor = 0x00FF00;
  TextStyle.shadowDistance = 30;  // far enough that glyph and shadow do not meet
  TextStyle.shadowDirection = ZV_SHADOW_EAST;
  zvTextGraphics g;
  ASSERT_EQ(RenderText("l", 0, POS_LEFT, &g), 0);
  SavePictureForViewing(g, "aa_shadow");
  std::vector<uint8_t> cov = Coverage("l", g);
  for (int y = 0; y < g.height; y++)
    for (int x = 0; x + 30 < g.fullWidth; x++) {
      uint8_t c = cov[(size_t)y * g.fullWidth + x];
      EXPECT_EQ(AlphaAt(g, x + 30, y), c) << x << "," << y;
      if (c) {
        EXPECT_EQ(ReadPixelColor(g.bitmap, x + 30, y, 0) & 0xFFFFFF, 0x00FF00u);
      }
    }
  FreeTextGraphics(&g);
}

TEST_F(TextAntialiasTest, KerningStopsAtTheRunsEnd) {
  // "AV" kerns in this font; a run of only the A must not.
  zvTextExtent alone, cut, pair;
  // Measuring "AV" with a length of 1 must give the same width and maxX as "A" alone. The last
  // check makes sure the font really kerns the pair, so that the equality means something.
  ASSERT_EQ(MeasureFontText(font, "A", 1, 0, &alone), 0);
  ASSERT_EQ(MeasureFontText(font, "AV", 2, 0, &pair), 0);
  ASSERT_EQ(MeasureFontText(font, "AV", 1, 0, &cut), 0);
  EXPECT_EQ(cut.width, alone.width);
  EXPECT_EQ(cut.maxX, alone.maxX);
  zvTextExtent v;
  ASSERT_EQ(MeasureFontText(font, "V", 1, 0, &v), 0);
  EXPECT_LT(pair.width, alone.width + v.width) << "the font should kern AV";
}

}  // namespace
