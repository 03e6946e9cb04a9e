// FormatText: the three modes, where pictures are placed and how the cursor
// moves, text objects, and the refusals, with the default 8 x 8 font.
#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "gfx/position.h"
#include "objects/text_format.h"
#include "objects/text_objects.h"
#include "tests/objects/support/text_fixture.h"
#include "vm/aux.h"
#include "vm/state.h"

namespace {

// One recorded draw call: layer kind, position, and the picture's visible width and height.
// operator== lets whole vectors of them be compared with EXPECT_EQ.
struct Drawn {
  int32_t kind, x, y, width, height;
  bool operator==(const Drawn& o) const {
    return kind == o.kind && x == o.x && y == o.y && width == o.width && height == o.height;
  }
};
// Lets gtest print Drawn values in failure messages.
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "{kind " << d.kind << " at " << d.x << "," << d.y << " size " << d.width << "x" << d.height << "}";
}

// Globals, because the TextTarget callbacks are plain function pointers with nothing to carry test
// state. SetUp clears both.
std::vector<Drawn> drawn;
int prepareError;

// Keeps the call's numbers and then frees the graphics it was handed. The picture is released
// here, and returning 0 lets formatting go on.
int RecordDraw(VmThread*, int32_t kind, int32_t x, int32_t y, zvTextGraphics* g) {
  drawn.push_back({kind, x, y, g->visibleWidth, g->height});
  FreeTextGraphics(g);
  return 0;
}

// Returns whatever prepareError holds, so a test can make the preparation step fail with a chosen
// code.
int Prepare(VmThread*) { return prepareError; }

class TextFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawn.clear();
    prepareError = 0;
    // Routes preparation and drawing to the recorders. The cursor fields are x, y, left margin and
    // right margin, as the cases below use them.
    TextTarget = {Prepare, RecordDraw};
    TextCursor = {0, 0, 0, 639};
  }
  void TearDown() override {
    TextTarget = {};
    // Text objects made by object-mode tests are released here, so ids do not carry over to the
    // next test.
    FreeAllTextObjects();
  }
  DefaultFontScope scope;
};

constexpr int32_t PRINT = ZV_LAYER_PRINT, TEXTOUT = ZV_LAYER_TEXTOUT;

TEST_F(TextFormatTest, PrintDrawsAtTheCursorAndMovesIt) {
  struct Case {
    const char* text;
    zvTextCursor before, after;
    std::vector<Drawn> drawn;
  };
  // Worked numbers: "abc" is three 8-pixel glyphs, so the picture is 24 wide and the cursor goes
  // from 100 to 124. The height of 9 is one more than the font's 8 rows. In "ab\ncd" the picture
  // is 116 = 100 + 16 wide and 17 = 2 × 8 + 1 high. In the wrapped case the limit is 40: "aaa "
  // ends at 32 and "bbb" would end at 56, so it goes to the next line.
  const Case cases[] = {
      {"abc", {100, 0, 0, 639}, {124, 0, 0, 639}, {{PRINT, 100, 0, 24, 9}}},
      {"abc", {100, 20, 10, 639}, {124, 20, 10, 639}, {{PRINT, 100, 20, 24, 9}}},
      {"", {100, 20, 10, 639}, {100, 20, 10, 639}, {}},
      {"\n", {100, 20, 10, 639}, {10, 28, 10, 639}, {}},
      // Two lines: the picture starts at the margin, the first line at the cursor.
      {"ab\ncd", {100, 0, 0, 639}, {16, 8, 0, 639}, {{PRINT, 0, 0, 116, 17}}},
      // Trailing spaces of a printed line are not drawn, but the cursor passes them.
      {"ab  ", {0, 0, 0, 639}, {32, 0, 0, 639}, {{PRINT, 0, 0, 16, 9}}},
      {"[b][/b]", {40, 8, 0, 639}, {40, 8, 0, 639}, {}},
      // Wrapped at the right margin: the limit is right - left + 1.
      {"aaa bbb", {0, 0, 0, 39}, {24, 8, 0, 39}, {{PRINT, 0, 0, 24, 17}}},
  };
  for (const Case& c : cases) {
    drawn.clear();
    TextCursor = c.before;
    // Print mode takes its position from TextCursor, so the position, width and alignment
    // arguments are left at 0 here.
    ASSERT_EQ(FormatText(nullptr, ZV_TEXT_PRINT_MODE, 0, c.text, 0, 0, 0, 0, 0), 0) << c.text;
    EXPECT_EQ(TextCursor.x, c.after.x) << c.text;
    EXPECT_EQ(TextCursor.y, c.after.y) << c.text;
    EXPECT_EQ(drawn, c.drawn) << c.text;
  }
}

TEST_F(TextFormatTest, EdgedPrintStartsLeftOfTheGlyphOrigin) {
  TextStyle.styleBits |= ZV_STYLE_EDGE;
  TextCursor = {100, 50, 0, 639};
  ASSERT_EQ(FormatText(nullptr, ZV_TEXT_PRINT_MODE, 0, "ab", 0, 0, 0, 0, 0), 0);
  // Edge size 2 under this fixture's style: the picture starts 2 left of and above the cursor and
  // grows from 16 × 9 to 20 × 13. The cursor still advances only by the glyphs' 16.
  EXPECT_EQ(drawn, (std::vector<Drawn>{{PRINT, 98, 48, 20, 13}}));
  EXPECT_EQ(TextCursor.x, 116);
}

TEST_F(TextFormatTest, TextOutLeavesTheCursor) {
  TextCursor = {7, 9, 3, 639};
  ASSERT_EQ(FormatText(nullptr, ZV_TEXT_POSITION_MODE, 0, "Hi", 50, 60, 0, POS_LEFT, 0), 0);
  TextStyle.styleBits |= ZV_STYLE_SHADOW | ZV_STYLE_EDGE;
  TextStyle.shadowDirection = ZV_SHADOW_NORTHWEST;
  // With this fixture's style the shadow distance is 4 and the edge 2, so the picture sits at 50 -
  // 6, 60 - 6 and measures 16 + 8 by 9 + 8.
  ASSERT_EQ(FormatText(nullptr, ZV_TEXT_POSITION_MODE, 0, "Hi", 50, 60, 0, POS_LEFT, 0), 0);
  // North-west: 4 more to the left and top on top of the edge's 2, and 2 right and below.
  EXPECT_EQ(drawn, (std::vector<Drawn>{{TEXTOUT, 50, 60, 16, 9}, {TEXTOUT, 44, 54, 24, 17}}));
  EXPECT_EQ(TextCursor.x, 7);
  EXPECT_EQ(TextCursor.y, 9);
}

TEST_F(TextFormatTest, TextOutOfBlanksOrTagsDrawsNothing) {
  TextCursor = {7, 9, 3, 639};
  EXPECT_EQ(FormatText(nullptr, ZV_TEXT_POSITION_MODE, 0, " \t\n ", 50, 60, 0, POS_LEFT, 0), 0);
  EXPECT_EQ(TextCursor.x, 7);
  // Tags and new lines: each new line moves the cursor down to the margin.
  EXPECT_EQ(FormatText(nullptr, ZV_TEXT_POSITION_MODE, 0, "[b]\n[/b]\n", 50, 60, 0, POS_CENTER, 0), 0);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(TextCursor.x, 3);
  EXPECT_EQ(TextCursor.y, 25);
}

TEST_F(TextFormatTest, TextObjectsAreKeptAndReplaced) {
  // Object mode keeps the picture under id 5 instead of drawing it, so the recorder stays empty.
  ASSERT_EQ(FormatText(nullptr, ZV_TEXT_OBJECT_MODE, 5, "hi", 0, 0, 0, POS_LEFT, 0), 0);
  zvTextObject* o = FindTextObject(5);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->width, 16);
  EXPECT_EQ(o->height, 9);
  EXPECT_NE(o->mask, nullptr);
  // Formatting the same id again replaces the object rather than chaining a second one, as the
  // null next shows. A width of 20 cuts the object's width, while its bitmap may be wider.
  ASSERT_EQ(FormatText(nullptr, ZV_TEXT_OBJECT_MODE, 5, "hello", 0, 0, 20, POS_LEFT, 0), 0);
  o = FindTextObject(5);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->width, 20);  // cut at the width asked for
  EXPECT_GE(o->bitmap->Width, 20);
  EXPECT_EQ(o->next, nullptr);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(FreeTextObjectById(5), 0);
  // A second free of the same id finds nothing and reports ZV_ERR_NO_TEXT_OBJECT.
  EXPECT_EQ(FreeTextObjectById(5), ZV_ERR_NO_TEXT_OBJECT);
  EXPECT_EQ(FindTextObject(5), nullptr);
}

TEST_F(TextFormatTest, EmptyTextObjectsAreRefused) {
  // Texts that leave no runs, whether empty, blank, or tags only, are refused in object mode and
  // store nothing under the id.
  for (const char* text : {"", "  \n\t", "[b][/b]", "[color=1][/color]\n"})
    EXPECT_EQ(FormatText(nullptr, ZV_TEXT_OBJECT_MODE, 1, text, 0, 0, 0, POS_LEFT, 0), ZV_ERR_EMPTY_TEXT_OBJECT)
        << text;
  EXPECT_EQ(FindTextObject(1), nullptr);
}

TEST_F(TextFormatTest, RefusalsDrawNothingAndKeepTheCursor) {
  TextCursor = {30, 40, 0, 639};
  struct Case {
    const char* text;
    int error;
  };
  // Each bad text must give the same code in print mode and in object mode.
  const Case cases[] = {{"ok [bold]x", 1250}, {"a\n[b", 1107}, {"[color=$FF]x]", 1251}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatText(nullptr, ZV_TEXT_PRINT_MODE, 0, c.text, 0, 0, 0, 0, 0), c.error) << c.text;
    EXPECT_EQ(FormatText(nullptr, ZV_TEXT_OBJECT_MODE, 3, c.text, 0, 0, 0, POS_LEFT, 0), c.error) << c.text;
  }
  // An error from the preparation callback is returned unchanged.
  prepareError = 1146;
  EXPECT_EQ(FormatText(nullptr, ZV_TEXT_PRINT_MODE, 0, "x", 0, 0, 0, 0, 0), 1146);
  prepareError = 0;
  TextStyle.styleBits |= ZV_STYLE_ANTIALIAS;
  // Asking for antialiasing with the default font is refused with ZV_ERR_NO_ANTIALIAS. The checks
  // after it confirm that no refusal drew, moved the cursor or stored object 3.
  EXPECT_EQ(FormatText(nullptr, ZV_TEXT_POSITION_MODE, 0, "x", 0, 0, 0, POS_LEFT, 0), ZV_ERR_NO_ANTIALIAS);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(TextCursor.x, 30);
  EXPECT_EQ(TextCursor.y, 40);
  EXPECT_EQ(FindTextObject(3), nullptr);
}

TEST_F(TextFormatTest, TagValuesNameScriptConstants) {
  // A tag value starting with # names a registered script constant, and the name matches
  // regardless of case: MyRed finds MYRED.
  VmThread* L = VmOpen();
  const zvConstantEntry constants[] = {{"MYRED", nullptr, 0xFF0000}, {"WORD", "text", 0},
                                       {"SOUTHWEST", nullptr, 5}, {nullptr, nullptr, 0}};
  RegisterConstants(L, constants);
  struct Case {
    const char* text;
    int error;
    uint32_t colour;
  };
  // The constant with a string value is refused with 1024, an unknown name with 1042, and a name
  // that is not a plain word with 1018. In the shadow case the constant sets direction 5, and the
  // run keeps the white font colour.
  const Case cases[] = {{"[color=#MyRed]x", 0, 0xFF0000},
                        {"[color=#word]x", 1024, 0},
                        {"[color=#nothing]x", 1042, 0},
                        {"[color=#1x]x", 1018, 0},
                        {"[shadow=0,2,#southwest]x", 0, 0xFFFFFF}};
  for (const Case& c : cases) {
    LayoutResult r = Layout(c.text, ZV_TEXT_POSITION_MODE, 0, 0, POS_LEFT, 0, L);
    EXPECT_EQ(r.error, c.error) << c.text;
    if (!c.error) {
      ASSERT_EQ(r.runs.size(), 1u) << c.text;
      EXPECT_EQ(r.runs[0].fontColor, c.colour) << c.text;
    }
  }
  int consumed = 0, error = 0;
  // consumed counts the characters read up to the terminator: "#SouthWest" is 10 and "-1" is 2. -1
  // wraps to 0xFFFFFFFF, and a $ hex value keeps its top byte.
  EXPECT_EQ(ParseTagValue(L, "#SouthWest]", &consumed, &error), 5u);
  EXPECT_EQ(consumed, 10);
  EXPECT_EQ(ParseTagValue(L, "-1,", &consumed, &error), 0xFFFFFFFFu);
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(ParseTagValue(L, "$80FF0000", &consumed, &error), 0x80FF0000u);
  EXPECT_EQ(error, 0);
  VmClose(L);
}

}  // namespace
