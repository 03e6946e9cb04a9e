// Laying text out with the default 8 x 8 font: tags, word wrap, tab stops,
// new lines and trimming, as run lists with exact positions.
#include <gtest/gtest.h>

#include "gfx/position.h"
#include "objects/text_state.h"
#include "tests/objects/support/text_fixture.h"

namespace {

// Style bits as runs report them: every run carries ZV_STYLE_NORMAL, with bold or underline added.
constexpr uint32_t N = ZV_STYLE_NORMAL, B = ZV_STYLE_NORMAL | ZV_STYLE_BOLD,
                   U = ZV_STYLE_NORMAL | ZV_STYLE_UNDERLINED;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr int32_t OBJ = ZV_TEXT_OBJECT_MODE, PRT = ZV_TEXT_PRINT_MODE, POS = ZV_TEXT_POSITION_MODE;

// One parameterised case: its name becomes the gtest test name, then the text and Layout
// arguments, the expected runs as (text, x, y, style bits, colour), and the pen's final x and line
// y.
struct LayoutCase {
  const char* name;
  const char* text;
  int32_t mode, startX, width, align;
  std::vector<RunInfo> runs;
  int32_t endX, endLine;
};

class TextLayoutTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  DefaultFontScope scope;
};

TEST_P(TextLayoutTest, RunsLandWhereTheRulesPutThem) {
  const LayoutCase& c = GetParam();
  // Every expected position below assumes 8-pixel glyphs and 8-pixel lines.
  ASSERT_EQ(scope.font->height, 8);
  LayoutResult r = Layout(c.text, c.mode, c.startX, c.width, c.align);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.runs, c.runs);
  EXPECT_EQ(r.x, c.endX);
  EXPECT_EQ(r.line, c.endLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLayoutTest,
    ::testing::Values(
        LayoutCase{"DoubledBracketsStandForOne", "a[[b]]c", POS, 0, 0, POS_LEFT, {{"a[b]c", 0, 0, N, WHITE}}, 40, 0},
        LayoutCase{"BoldTagsSplitRuns", "[b]ab[/b] c", POS, 0, 0, POS_LEFT,
                   {{"ab", 0, 0, B, WHITE}, {" c", 16, 0, N, WHITE}}, 32, 0},
        LayoutCase{"TagKeywordsInEitherCaseWithBlanks", "[ B ]x[ / b ]y", POS, 0, 0, POS_LEFT,
                   {{"x", 0, 0, B, WHITE}, {"y", 8, 0, N, WHITE}}, 16, 0},
        LayoutCase{"ColoursNestThroughTheStack", "[color=$FF0000][color=$00FF00]g[/color]r[/color]w", POS, 0, 0,
                   POS_LEFT,
                   {{"g", 0, 0, N, 0x00FF00}, {"r", 8, 0, N, 0xFF0000}, {"w", 16, 0, N, WHITE}}, 24, 0},
        LayoutCase{"HighColourBitsAreKept", "[color=$80FF0000]h", POS, 0, 0, POS_LEFT,
                   {{"h", 0, 0, N, 0x80FF0000}}, 8, 0},
        LayoutCase{"WrapKeepsSpacesWithLeftAlignment", "aaa bbb ccc", POS, 0, 40, POS_LEFT,
                   {{"aaa ", 0, 0, N, WHITE}, {"bbb ", 0, 8, N, WHITE}, {"ccc", 0, 16, N, WHITE}}, 24, 16},
        LayoutCase{"WrapTrimsLineEndsWhenCentred", "aaa bbb ccc", POS, 0, 40, POS_CENTER,
                   {{"aaa", 0, 0, N, WHITE}, {"bbb", 0, 8, N, WHITE}, {"ccc", 0, 16, N, WHITE}}, 24, 16},
        LayoutCase{"UnderlinedLineEndsAreTrimmed", "[u]ab  ", POS, 0, 0, POS_LEFT, {{"ab", 0, 0, U, WHITE}}, 32,
                   0},
        LayoutCase{"TrailingSpacesStayInLeftTextOut", "ab  ", POS, 0, 0, POS_LEFT, {{"ab  ", 0, 0, N, WHITE}}, 32,
                   0},
        LayoutCase{"LongWordStaysAtLineStart", "abcdefgh ij", POS, 0, 16, POS_LEFT,
                   {{"abcdefgh ", 0, 0, N, WHITE}, {"ij", 0, 8, N, WHITE}}, 16, 8},
        LayoutCase{"AfterANewLineOnlyOverflowWraps", "aaaaaaaa\nb c", POS, 0, 24, POS_LEFT,
                   {{"aaaaaaaa", 0, 0, N, WHITE}, {"b c", 0, 8, N, WHITE}}, 24, 8},
        LayoutCase{"StyledWordMovesWithItsFirstPiece", "abc d[b]ef", POS, 0, 40, POS_LEFT,
                   {{"abc ", 0, 0, N, WHITE}, {"d", 0, 8, N, WHITE}, {"ef", 8, 8, B, WHITE}}, 24, 8},
        LayoutCase{"StyledWordAfterBlanksMovesWhole", "abc [b]def", POS, 0, 40, POS_LEFT,
                   {{"abc ", 0, 0, N, WHITE}, {"def", 0, 8, B, WHITE}}, 24, 8},
        LayoutCase{"TabIsASpaceInTextOut", "a\tb", POS, 0, 0, POS_LEFT, {{"a b", 0, 0, N, WHITE}}, 24, 0},
        LayoutCase{"TabWithoutStopsStartsALine", "a\tb", PRT, 0, 640, 0,
                   {{"a", 0, 0, N, WHITE}, {"b", 0, 8, N, WHITE}}, 8, 8},
        LayoutCase{"PrintStartsAtTheCursor", "abc", PRT, 100, 640, 0, {{"abc", 100, 0, N, WHITE}}, 124, 0},
        LayoutCase{"LoneNewLineMovesDown", "\n", PRT, 30, 640, 0, {}, 0, 8},
        LayoutCase{"TagsOnlyMakeNoRuns", "[b][/b]", OBJ, 0, 0, POS_LEFT, {}, 0, 0},
        LayoutCase{"BlanksAfterTagsStayInLeftText", "[b][/b] ", OBJ, 0, 0, POS_LEFT, {{" ", 0, 0, N, WHITE}}, 8,
                   0},
        LayoutCase{"BlanksAfterTagsGoWhenCentred", "[b][/b] \n ", OBJ, 0, 0, POS_CENTER, {}, 8, 8}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Tabs in print mode move the pen to the next stop. When no stop lies between the pen and the
// width limit, or the next glyph would overflow, b starts a new line.
TEST(TextLayoutTabsTest, TabsGoToTheNextStopOrANewLine) {
  DefaultFontScope scope;
  struct Case {
    std::vector<int32_t> stops;
    int32_t leftMargin, width;
    std::vector<RunInfo> runs;
  };
  // Worked limits for a stop at 40: with width 31 the stop is beyond the limit, so b wraps. With
  // width 41, b would end at 48 > 41, so it wraps. With width 48, b ends exactly at the limit and
  // stays at 40.
  const Case cases[] = {
      {{20, 50}, 0, 640, {{"a", 0, 0, N, WHITE}, {"b", 20, 0, N, WHITE}}},
      // Stops at or left of the pen are passed over.
      {{8, 50}, 0, 640, {{"a", 0, 0, N, WHITE}, {"b", 50, 0, N, WHITE}}},
      // Stops are absolute: the margin is taken off.
      {{20}, 10, 640, {{"a", 0, 0, N, WHITE}, {"b", 10, 0, N, WHITE}}},
      // A stop at or beyond the width limit starts a new line.
      {{40}, 0, 31, {{"a", 0, 0, N, WHITE}, {"b", 0, 8, N, WHITE}}},
      {{40}, 0, 41, {{"a", 0, 0, N, WHITE}, {"b", 0, 8, N, WHITE}}},  // b itself overflows
      {{40}, 0, 48, {{"a", 0, 0, N, WHITE}, {"b", 40, 0, N, WHITE}}},
  };
  for (const Case& c : cases) {
    // TabStops and the left margin are globals, and each case overwrites them before laying out.
    TabStops.count = (int32_t)c.stops.size();
    for (size_t i = 0; i < c.stops.size(); i++) TabStops.stops[i] = c.stops[i];
    TextCursor.leftMargin = c.leftMargin;
    LayoutResult r = Layout("a\tb", PRT, 0, c.width, 0);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.runs, c.runs) << "first stop " << c.stops[0] << " margin " << c.leftMargin;
  }
}

TEST(TextLayoutTagsTest, BadTagsAreRefusedWithTheirCodes) {
  DefaultFontScope scope;
  struct Case {
    const char* text;
    int error;
  };
  const Case cases[] = {
      {"a]b", 1251},           {"[bold]x", 1250},       {"[b=1]x", 1250},        {"[colour=1]x", 1250},
      {"[color]x", 1252},      {"[/color]", 1251},      {"[shadow=$000000,70]", 1055},
      {"[shadow=1,0]", 1055},  {"[edge=1,9]", 1055},    {"[edge=1,0]", 1055},    {"[b x", 1107},
      {"x[", 1107},            {"[", 1107},             {"[/", 1107},            {"[b", 1107},
      {"[color=1", 1107},      {"[color=1,2]", 1107},   {"[edge=1,2,3]", 1107},  {"[/b 1]", 1107}, {"[color=1][/color=2]", 1107},
      {"[shadow=1,2,3,4]", 1107}, {"[color=\"red\"]", 1024}, {"[color=]", 1024}, {"[color=zz]", 1024},
      {"[color=#1]", 1018},    {"[color=$]", 1018},     {"[color=#red]", 1042},  {"]", 1251},
  };
  for (const Case& c : cases) {
    // Every refused text yields no runs at all, even when valid text comes before the bad tag, as
    // in "a]b".
    LayoutResult r = Layout(c.text, POS, 0, 0, POS_LEFT);
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_TRUE(r.runs.empty()) << c.text;
  }
}

TEST(TextLayoutTagsTest, DisabledTagsShowAsText) {
  DefaultFontScope scope;
  // The final argument 1 turns tag parsing off: tags and lone ] show as text, but a doubled [[
  // still stands for one [.
  LayoutResult r = Layout("[b]x] [[y", PRT, 0, 640, 0, 1);
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.runs, (std::vector<RunInfo>{{"[b]x] [y", 0, 0, N, WHITE}}));
}

TEST(TextLayoutTagsTest, ShadowAndEdgeValuesSetTheRunStyle) {
  DefaultFontScope scope;
  struct Case {
    const char* text;
    uint32_t bits, shadowColor, edgeColor;
    int distance, direction, edgeSize;
  };
  // Worked values: a bare [shadow] keeps shadow colour 0, distance 4 and direction 3. -1 becomes
  // 0xFFFFFFFF, and %101 is binary 5. [/edge] turns the bit off but leaves the colour 0x10 in
  // place. A second [shadow=3] changes only the colour, so the earlier distance 2 survives.
  const Case cases[] = {
      {"[shadow]x", N | ZV_STYLE_SHADOW, 0, 0x0093DD, 4, 3, 2},
      {"[shadow = $112233 , 9 , 6]x", N | ZV_STYLE_SHADOW, 0x112233, 0x0093DD, 9, 6, 2},
      {"[shadow=-1]x", N | ZV_STYLE_SHADOW, 0xFFFFFFFF, 0x0093DD, 4, 3, 2},
      {"[edge=%101,8]x", N | ZV_STYLE_EDGE, 0, 5, 4, 3, 8},
      {"[edge=0x10][/edge]x", N, 0, 0x10, 4, 3, 2},
      {"[shadow=1,2][shadow=3]x", N | ZV_STYLE_SHADOW, 3, 0x0093DD, 2, 3, 2},
  };
  for (const Case& c : cases) {
    zvTextStyle seen = {};
    // LayoutText is given a writable buffer one byte longer than the text and an eight-entry
    // colour stack to work in.
    std::vector<char> copy(strlen(c.text) + 1);
    uint32_t colours[8];
    zvColourStack stack = {colours, 0, 8};
    zvLayoutRequest request = {};
    request.mode = POS;
    request.tabs = &TabStops;
    request.style = TextStyle;
    zvTextLayout layout = {};
    ASSERT_EQ(LayoutText(nullptr, c.text, &request, copy.data(), &stack, &layout), 0) << c.text;
    ASSERT_NE(layout.runs, nullptr);
    // The first run's style is copied out before FreeTextRuns, because the runs are released with
    // it.
    seen = layout.runs->style;
    FreeTextRuns(layout.runs);
    EXPECT_EQ(seen.styleBits, c.bits) << c.text;
    EXPECT_EQ(seen.shadowColor, c.shadowColor) << c.text;
    EXPECT_EQ(seen.edgeColor, c.edgeColor) << c.text;
    EXPECT_EQ(seen.shadowDistance, c.distance) << c.text;
    EXPECT_EQ(seen.shadowDirection, c.direction) << c.text;
    EXPECT_EQ(seen.edgeSize, c.edgeSize) << c.text;
  }
}

// Extents of runs: edge and shadow room, synthetic bold and italic.
TEST(TextLayoutTagsTest, RunExtentsMakeRoomForTheStyle) {
  DefaultFontScope scope;
  struct Case {
    uint32_t bits;
    uint8_t direction;
    int minX, maxX, boxWidth, top, bottom, left, right;
  };
  // "ab" is 16 wide; the default font's baseline is 6 of 8.
  const Case cases[] = {
      {N, 3, 0, 15, 16, 0, 0, 0, 0},
      {N | ZV_STYLE_BOLD, 3, 0, 16, 17, 0, 0, 0, 0},
      {N | ZV_STYLE_ITALIC, 3, -1, 18, 19, 0, 0, 0, 0},
      {N | ZV_STYLE_EDGE, 3, 0, 15, 16, -2, 2, -2, 2},
      {N | ZV_STYLE_SHADOW, 0, 0, 15, 16, -4, 0, 0, 0},
      {N | ZV_STYLE_SHADOW, 5, 0, 15, 16, 0, 4, -4, 0},
      {N | ZV_STYLE_SHADOW, 9, 0, 15, 16, 0, 4, 0, 4},
      {N | ZV_STYLE_SHADOW | ZV_STYLE_EDGE, 7, 0, 15, 16, -6, 2, -6, 2},
  };
  // Worked extents for "ab": bold adds a column (maxX 16, boxWidth 17), italic reaches from -1 to
  // 18, and the edge adds 2 on every side. A north shadow (0) adds 4 above; south-west (5) adds 4
  // below and to the left. Direction 9 behaves as south-east. North-west with an edge adds 4 + 2 =
  // 6 to the top and left and 2 to the bottom and right.
  for (const Case& c : cases) {
    zvTextStyle style = InitialTextStyle();
    style.styleBits = c.bits;
    style.shadowDirection = c.direction;
    zvTextExtent e;
    ASSERT_EQ(MeasureTextRun("ab", 2, &e, &style), 0);
    EXPECT_EQ(e.width, 16);
    EXPECT_EQ(e.height, 8);
    EXPECT_EQ(e.minX, c.minX) << c.bits;
    EXPECT_EQ(e.maxX, c.maxX) << c.bits;
    EXPECT_EQ(e.boxWidth, c.boxWidth) << c.bits;
    EXPECT_EQ(e.extraTop, c.top) << c.bits << " " << (int)c.direction;
    EXPECT_EQ(e.extraBottom, c.bottom) << c.bits << " " << (int)c.direction;
    EXPECT_EQ(e.extraLeft, c.left) << c.bits << " " << (int)c.direction;
    EXPECT_EQ(e.extraRight, c.right) << c.bits << " " << (int)c.direction;
  }
}

}  // namespace
