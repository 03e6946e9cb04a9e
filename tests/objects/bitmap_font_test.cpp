// Bitmap and colour fonts written by the test's own writer, opened through
// the font service and read back glyph by glyph; the search order; damaged
// files refused with 1064.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "gfx/argb.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/font.h"
#include "platform/files/assigns.h"
#include "tests/objects/support/font_fixture.h"
#include "vm/state.h"

namespace {

// Glyphs for 'A' to 'C' plus a fourth, the default glyph, which is drawn for any character outside
// loChar..hiChar. xSize 7 is wider than every glyph, and with no spacing table each character
// advances by that width.
TestFont PlainFont() {
  TestFont f;
  f.ySize = 7;
  f.baseline = 5;
  f.xSize = 7;
  f.loChar = 'A';
  f.hiChar = 'C';
  f.glyphs = {
      {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "....."},
      {"####.", "#...#", "####.", "#...#", "#...#", "####.", "....."},
      {".####", "#....", "#....", "#....", "#....", ".####", "....."},
      {"######", "#....#", "#....#", "#....#", "#....#", "######", "......"},
  };
  return f;
}

// Glyph widths 3, 5, 2, 4 with a spacing and a kerning table.
TestFont ProportionalFont() {
  // The glyph list again ends with the default glyph, and space and kern hold one entry per glyph.
  // Index 3 therefore gives the spacing and kerning for characters outside 'a'..'c'.
  TestFont f;
  f.ySize = 5;
  f.baseline = 3;
  f.xSize = 5;
  f.flags = 0x62;
  f.loChar = 'a';
  f.hiChar = 'c';
  f.glyphs = {
      {"###", "#.#", "###", "#.#", "#.#"},
      {"#####", "#...#", "#####", "....#", "#####"},
      {"##", "#.", "#.", "#.", "##"},
      {"####", "#..#", "#..#", "#..#", "####"},
  };
  f.space = {4, 6, 3, 5};
  f.kern = {0, 1, -1, 0};
  return f;
}

// Two planes, pens 0..3 through the colour table.
TestFont ColourFont() {
  // Digits in a glyph are pen numbers and '.' is pen 0. A depth of 2 gives pens 0..3, which index
  // the 12-bit entries of colors. The third glyph is the default. Entries read back with each
  // 4-bit part doubled up, so 0xF00 returns as 0xFF0000.
  TestFont f;
  f.ySize = 4;
  f.baseline = 3;
  f.xSize = 4;
  f.style = 0x40;
  f.loChar = 'x';
  f.hiChar = 'y';
  f.depth = 2;
  f.colors = {0x000, 0xF00, 0x0F0, 0x00F};
  f.glyphs = {
      {"1221", "2..2", "2..2", "1331"},
      {"33", "3.", "3.", "33"},
      {"123", "...", "...", "321"},
  };
  return f;
}

// Each test opens the font service before it runs and closes it afterwards. Font files are written
// into a fresh temporary directory, dir.
class BitmapFontTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(OpenFontService(&defaultFont), 0); }
  void TearDown() override { CloseFontService(); }
  std::string Path(const std::string& name) { return dir.File(name); }
  TempDir dir;
  zvFont* defaultFont = nullptr;
};

TEST_F(BitmapFontTest, PlainFontReadsBackGlyphByGlyph) {
  TestFont f = PlainFont();
  InstallBitmapFont(dir, "plain", {f});
  zvFont* font = nullptr;
  ASSERT_EQ(OpenFontFile(Path("plain.font").c_str(), 7, &font), 0);
  EXPECT_EQ(font->kind, ZV_FONT_BITMAP);
  EXPECT_EQ(font->height, 7);
  EXPECT_EQ(font->baseline, 5);
  EXPECT_EQ(font->antialiasCapable, 0);
  // 'D' lies outside A..C and draws the default glyph, as does a control code.
  const std::string chars = "ABCD\x01";
  // Maps each character to the glyph expected on screen. 'D' and the control code both take index
  // 3, the default glyph.
  const int glyphOf[] = {0, 1, 2, 3, 3};
  for (size_t i = 0; i < chars.size(); i++) {
    SCOPED_TRACE(i);
    // The one-character text is drawn at x 2 in a strip 10 wide and 7 high, so the expected rows
    // are the glyph placed at column 2 of 10.
    EXPECT_EQ(DrawnRows(font, chars.substr(i, 1), 10, 7, 2, 0), ExpectedRows(f.glyphs[glyphOf[i]], 2, 10));
    zvTextExtent e = {};
    ASSERT_EQ(MeasureFontText(font, chars.c_str() + i, 1, 0, &e), 0);
    EXPECT_EQ(e.width, 7);  // no spacing table: the font's width
    EXPECT_EQ(e.height, 7);
    // The extent reaches up by the baseline (5) from the drawing position.
    EXPECT_EQ(e.minY, -5);
    EXPECT_EQ(e.maxY, 6);
  }
  CloseFont(font);
}

TEST_F(BitmapFontTest, ProportionalFontKernsAndSpaces) {
  TestFont f = ProportionalFont();
  InstallBitmapFont(dir, "prop", {f});
  zvFont* font = nullptr;
  ASSERT_EQ(OpenFontFile(Path("prop").c_str(), 5, &font), 0);  // ".font" is added
  const std::string text = "abcab?";
  // The expected line: each glyph at pen + kern, the pen then moving by the spacing.
  std::vector<std::string> expected(5, std::string(40, '.'));
  // The line is drawn from x 1 in DrawnRows below, so the model pen starts there too. Traced: a
  // draws at 1; b kerns to 6; c kerns back to 11; a draws at 14; b draws at 19; '?' draws at 25.
  // The pen ends at 30.
  int pen = 1;
  for (char ch : text) {
    // Any character outside 'a'..'c' ('?' here) uses the default glyph at index 3.
    int g = ch >= 'a' && ch <= 'c' ? ch - 'a' : 3;
    pen += f.kern[g];
    auto rows = ExpectedRows(f.glyphs[g], pen, 40);
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 40; x++)
        if (rows[y][x] == '#') expected[y][x] = '#';
    pen += f.space[g];
  }
  EXPECT_EQ(DrawnRows(font, text, 40, 5, 1, 0), expected);
  zvTextExtent e = {};
  MeasureFontText(font, text.data(), (int32_t)text.size(), 0, &e);
  // The width covers the pen's travel from its start at 1: 30 - 1 = 29, and maxX is the last
  // column, 28.
  EXPECT_EQ(e.width, pen - 1);
  EXPECT_EQ(e.minX, 0);
  EXPECT_EQ(e.maxX, pen - 2);
  // A kerning that moves the first glyph left shows in minX.
  zvTextExtent c = {};
  // For "c" alone the kerning of -1 puts the glyph one column left of the start, and the width is
  // its spacing 3 plus that kerning, giving 2.
  MeasureFontText(font, "c", 1, 0, &c);
  EXPECT_EQ(c.minX, -1);
  EXPECT_EQ(c.width, 2);
  CloseFont(font);
}

TEST_F(BitmapFontTest, DrawingStaysInsideTheBounds) {
  InstallBitmapFont(dir, "plain", {PlainFont()});
  zvFont* font = nullptr;
  ASSERT_EQ(OpenFontFile(Path("plain.font").c_str(), 7, &font), 0);
  // Bounds of 9 x 4 inside a 16 x 8 plane: nothing right of column 8 or below row 3;
  // a text starting left of the plane and above it is cut, not shifted.
  auto rows = DrawnRows(font, "AB", 16, 8, -2, -1);
  zvPlane* plane = AllocMaskPlane(nullptr, 16, 8, 1);
  RenderFontText(font, plane, nullptr, -2, -1, "AB", 2, 0, 9, 4);
  auto bounded = PlaneRows(plane);
  FreeMaskPlane(plane);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++)
      EXPECT_EQ(bounded[y][x], x < 9 && y < 4 ? rows[y][x] : '.') << x << "," << y;
  // A is placed at x -2 and y -1, so plane row 0 shows row 1 of A ("#...#") from its column 2,
  // giving "..#". Then come two blank columns before B starts at x 5.
  EXPECT_EQ(rows[0].substr(0, 5), "..#..");  // row 1 of A from its column 2 on
  CloseFont(font);
}

TEST_F(BitmapFontTest, ColourFontBecomesAnImageWithAMask) {
  TestFont f = ColourFont();
  InstallBitmapFont(dir, "colour", {f});
  zvFont* font = nullptr;
  // Any size opens a colour font, which keeps its own height.
  ASSERT_EQ(OpenFontFile(Path("colour.font").c_str(), 30, &font), 0);
  EXPECT_EQ(font->kind, ZV_FONT_IMAGE);
  EXPECT_EQ(font->height, 4);
  EXPECT_EQ(font->size, 30);
  ASSERT_NE(font->bitmap, nullptr);
  ASSERT_NE(font->mask, nullptr);
  const uint32_t colours[] = {0, 0xFF0000, 0x00FF00, 0x0000FF};
  zvBitmap* target = AllocScreenBitmap(20, 6);
  zvPlane* mask = AllocMaskPlane(target, 20, 6, 1);
  // A known background colour shows which pixels the glyphs left untouched.
  FillRectRGB(target, 0, 0, 20, 6, 0x123456);
  // 'z' is outside x..y: the default glyph.
  RenderFontText(font, target, mask, 1, 1, "xyz", 3, 0, 20, 6);
  int pen = 1;
  for (int g = 0; g < 3; g++) {
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < (int)f.glyphs[g][y].size(); x++) {
        int p = f.glyphs[g][y][x] == '.' ? 0 : f.glyphs[g][y][x] - '0';
        SCOPED_TRACE(testing::Message() << "glyph " << g << " at " << x << "," << y);
        // Pen 0 leaves the target pixel as it was and clears its mask bit. Any other pen writes
        // its table colour and sets the bit.
        EXPECT_EQ(ReadPixelColor(target, pen + x, 1 + y, 0), p ? colours[p] : 0x123456u);
        EXPECT_EQ(MaskBit(mask->Planes[0] + (1 + y) * mask->BytesPerRow, pen + x), p != 0);
      }
    // The colour font has no spacing table, so each glyph, including the narrow 'y', advances by
    // xSize 4.
    pen += 4;
  }
  // The column left of the text start stays at the background colour.
  EXPECT_EQ(ReadPixelColor(target, 0, 1, 0), 0x123456u);
  FreeMaskPlane(mask);
  DisposeBitmap(target);
  CloseFont(font);
}

TEST_F(BitmapFontTest, HeightsAndNamesDecideWhatOpens) {
  InstallBitmapFont(dir, "two", {PlainFont(), ProportionalFont()});
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  // Font names in the cases are relative, so the test works inside dir and returns to the saved
  // directory at the end.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  struct Case {
    const char* name;
    int size;
    int code;
    int height;
  } cases[] = {
      {"two.font", 7, 0, 7},
      {"two.font", 5, 0, 5},
      {"two", 5, 0, 5},
      {"two.font", 6, 1064, 0},    // nearest is 5: a bitmap font must match exactly
      {"two.font.font", 7, 1064, 0},
      {"missing.font", 7, 1064, 0},
      {"topaz.font", 8, 0, 8},     // from memory
      {"TOPAZ", 8, 0, 8},
      {"topaz.font", 9, 1064, 0},
      {"", 8, 1064, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.size);
    // A non-null value placed in font beforehand shows that a failed open writes nullptr back.
    zvFont* font = reinterpret_cast<zvFont*>(1);
    // The error text is cleared so each failing case must set its own message.
    vmEngine.ErrorArgText[0] = 0;
    EXPECT_EQ(OpenFontFile(c.name, c.size, &font), c.code);
    if (c.code == 0) {
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(font->height, c.height);
      // The opened font keeps the name exactly as it was passed, for example "TOPAZ" or "two"
      // without the ending.
      EXPECT_STREQ(font->name, c.name);
      CloseFont(font);
    } else {
      EXPECT_EQ(font, nullptr);
      EXPECT_EQ(std::string(vmEngine.ErrorArgText),
                "Cannot open font " + std::string(c.name) + " with size " + std::to_string(c.size) + "!");
    }
  }
  // A name ending in ".FONT" is not given a second ending.
  dir.Write("UPPER.FONT", dir.Read("two.font"));
  zvFont* font = nullptr;
  EXPECT_EQ(OpenFontFile("UPPER.FONT", 7, &font), 0);
  CloseFont(font);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(BitmapFontTest, SearchOrderIsDrawerThenFontsThenAssign) {
  // Three fonts of one name and height, told apart by the width of 'A'.
  auto fontWithWidth = [](int width) {
    TestFont f = PlainFont();
    f.xSize = width;
    return f;
  };
  TempDir assign;
  // Points FONTS at a second temporary directory. At this point it is the only place holding a
  // font named "order".
  ASSERT_EQ(SetUserAssigns(("FONTS=" + assign.path()).c_str()), 1);
  InstallBitmapFont(assign, "order", {fontWithWidth(11)});
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // Opens "order" at height 7 and returns the advance of 'A', which is xSize since there is no
  // spacing table. This tells the three copies apart; -1 means the open failed.
  auto widthOfA = [] {
    zvFont* font = nullptr;
    if (OpenFontFile("order", 7, &font) != 0) return -1;
    zvTextExtent e = {};
    MeasureFontText(font, "A", 1, 0, &e);
    CloseFont(font);
    return (int)e.width;
  };
  EXPECT_EQ(widthOfA(), 11);
  TempDir unused;
  // A copy in the Fonts subdirectory of the current directory is found before the FONTS assign.
  InstallBitmapFont(dir, "Fonts/order", {fontWithWidth(12)});
  // The contents file names "Fonts/order/7" relative to its own drawer: rewrite it.
  dir.Write("Fonts/order.font", WriteFontContents({{"order/7", 7}}));
  dir.Write("Fonts/order/7", WriteFontHunkFile(fontWithWidth(12)));
  EXPECT_EQ(widthOfA(), 12);
  // A copy in the current directory itself is found before both others.
  InstallBitmapFont(dir, "order", {fontWithWidth(13)});
  EXPECT_EQ(widthOfA(), 13);
  ASSERT_EQ(chdir(cwd), 0);
  // Clears the assign so later tests do not search the temporary directory.
  SetUserAssigns("");
}

TEST_F(BitmapFontTest, WideGlyphsDrawAtEveryBitPosition) {
  // Glyphs of 12 and 40 pixels (wider than a byte, and than a word).
  TestFont f;
  f.ySize = 3;
  f.baseline = 2;
  // With xSize 45, glyph 'b' starts 45 columns after 'a', past the 12-pixel glyph.
  f.xSize = 45;
  f.loChar = 'a';
  f.hiChar = 'b';
  std::string w12 = "#.##...#.###", w40;
  // The 40-pixel row has scattered set bits and a set last bit, so a shift that drops the final
  // pixel shows up.
  for (int i = 0; i < 40; i++) w40 += (i * 7 % 5 == 0 || i == 39) ? '#' : '.';
  f.glyphs = {{w12, std::string(12, '#'), "#..........#"}, {w40, std::string(40, '#'), w40}, {"#", "#", "#"}};
  InstallBitmapFont(dir, "wide", {f});
  zvFont* font = nullptr;
  ASSERT_EQ(OpenFontFile(Path("wide.font").c_str(), 3, &font), 0);
  // Start positions from -9 to 8 cover every bit offset within a byte on both sides of zero. Bound
  // 70 cuts glyph 'b' (columns 45 + x to 84 + x) partway through.
  for (int x = -9; x < 9; x++)
    for (int bound : {100, 70}) {
      SCOPED_TRACE(testing::Message() << "x " << x << " bound " << bound);
      std::vector<std::string> expected(3, std::string(100, '.'));
      for (int g = 0; g < 2; g++) {
        // The expected rows are cut at the bound just as the drawing should be, and columns beyond
        // it stay '.'.
        auto rows = ExpectedRows(f.glyphs[g], x + 45 * g, bound);
        for (int r = 0; r < 3; r++)
          for (int c = 0; c < bound; c++)
            if (rows[r][c] == '#') expected[r][c] = '#';
      }
      zvPlane* plane = AllocMaskPlane(nullptr, 100, 3, 1);
      RenderFontText(font, plane, nullptr, x, 0, "ab", 2, 0, bound, 3);
      EXPECT_EQ(PlaneRows(plane), expected);
      FreeMaskPlane(plane);
    }
  CloseFont(font);
}

// ---- Damaged files --------------------------------------------------------------

uint32_t HunkSize(const Bytes& file, const FontFileLayout& l) {
  // The big-endian longword just before the hunk data counts longwords, so the byte size is four
  // times it. A count of 30 gives 120 bytes.
  return (uint32_t)(file[l.hunkStart - 4] << 24 | file[l.hunkStart - 3] << 16 | file[l.hunkStart - 2] << 8 |
                    file[l.hunkStart - 1]) * 4;
}

// what labels the case in the trace, colour picks the colour font instead of the proportional one,
// and damage edits the written hunk file and contents file in place, using the layout to find
// fields.
struct DamagedCase {
  const char* what;
  bool colour;
  std::function<void(Bytes& hunk, Bytes& contents, const FontFileLayout& l)> damage;
};

TEST_F(BitmapFontTest, DamagedFilesAreRefusedWith1064) {
  // Turns an offset inside the hunk data into an offset in the whole file.
  auto at = [](const FontFileLayout& l, size_t hunkOffset) { return l.hunkStart + hunkOffset; };
  // Each case makes one edit to an otherwise valid pair of files, so a refusal can only come from
  // that edit. The control loop at the end confirms the undamaged files open.
  const DamagedCase cases[] = {
      {"truncated hunk file", false, [](Bytes& h, Bytes&, const FontFileLayout&) { h.resize(h.size() / 2); }},
      {"empty hunk file", false, [](Bytes& h, Bytes&, const FontFileLayout&) { h.clear(); }},
      {"not a hunk file", false, [](Bytes& h, Bytes&, const FontFileLayout&) { PutBE32(h, 0, 0x3F4); }},
      {"wrong font identifier", false, [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE16(h, at(l, 18), 0x0F81); }},
      {"locations outside the hunk", false,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, 98), HunkSize(h, l) - 8); }},
      {"no locations", false, [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, 98), 0); }},
      {"glyph past the sheet", false,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, l.charLoc), (uint32_t)(l.modulo * 8) << 16 | 1); }},
      {"glyph wider than the sheet", false,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, l.charLoc + 4), 0xFFFF); }},
      {"spacing table past the end", false,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, 102), HunkSize(h, l) - 2); }},
      {"kerning table past the end", false,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, 106), HunkSize(h, l) - 6); }},
      {"sheet past the end", false, [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE16(h, at(l, 96), 0x7FFF); }},
      {"sheet offset past the end", false,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, 92), 0xFFFFFFF0); }},
      {"first character above the last", false,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { h[at(l, 90)] = 'z'; }},
      {"height 0", false, [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE16(h, at(l, 78), 0); }},
      {"relocation into a second hunk", false,
       [](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, l.relocCount + 4, 1); }},
      {"relocation outside the hunk", false,
       [](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, l.relocCount + 8, 0x00FFFFFF); }},
      {"relocation count beyond the file", false,
       [](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, l.relocCount, 0x40000000); }},
      {"block longer than the file", false,
       [](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, l.hunkStart - 4, 0x3FFFFFFF); }},
      {"hunk table longer than the file", false,
       [](Bytes& h, Bytes&, const FontFileLayout&) { PutBE32(h, 12, 0xFFFFFC00); PutBE32(h, 16, 0xFFFFFFFF); }},
      {"last hunk before the first", false, [](Bytes& h, Bytes&, const FontFileLayout&) { PutBE32(h, 12, 1); }},
      {"hunk size in the header huge", false,
       [](Bytes& h, Bytes&, const FontFileLayout&) { PutBE32(h, 20, 0x3FFFFFFF); }},
      {"unknown block after the hunk", false, [](Bytes& h, Bytes&, const FontFileLayout&) { PutBE32(h, h.size() - 4, 0x3F5); }},
      {"no end block", false, [](Bytes& h, Bytes&, const FontFileLayout&) { h.resize(h.size() - 4); }},
      {"contents count beyond the file", false, [](Bytes&, Bytes& c, const FontFileLayout&) { PutBE16(c, 2, 50); }},
      {"contents without entries", false, [](Bytes&, Bytes& c, const FontFileLayout&) { PutBE16(c, 2, 0); c.resize(4); }},
      {"contents name without end", false, [](Bytes&, Bytes& c, const FontFileLayout&) { for (int i = 0; i < 256; i++) c[4 + i] = 'x'; }},
      {"contents of unknown kind", false, [](Bytes&, Bytes& c, const FontFileLayout&) { PutBE16(c, 0, 0x0F01); }},
      {"contents shorter than its header", false, [](Bytes&, Bytes& c, const FontFileLayout&) { c.resize(3); }},
      {"font file missing", false, [](Bytes&, Bytes& c, const FontFileLayout&) { c[4] = 'q'; }},
      {"colour depth 9", true, [&](Bytes& h, Bytes&, const FontFileLayout& l) { h[at(l, 112)] = 9; }},
      {"colour depth 0", true, [&](Bytes& h, Bytes&, const FontFileLayout& l) { h[at(l, 112)] = 0; }},
      {"colour plane missing", true, [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, 126), 0); }},
      {"colour record past the end", true,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, 118), HunkSize(h, l) - 4); }},
      {"colour table past the end", true,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE32(h, at(l, l.colors + 4), HunkSize(h, l) - 2); }},
      {"colour sheet wider than a bitmap", true,
       [&](Bytes& h, Bytes&, const FontFileLayout& l) { PutBE16(h, at(l, 96), 0x1000); PutBE16(h, at(l, 78), 1); }},
  };
  // A fresh name for each case keeps one case's damaged files from being read by another.
  int n = 0;
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestFont f = c.colour ? ColourFont() : ProportionalFont();
    FontFileLayout layout;
    Bytes hunk = WriteFontHunkFile(f, &layout);
    std::string name = "bad" + std::to_string(n++);
    // The contents file names its font file relative to its own directory, as "badN/height", for
    // the font's own height.
    Bytes contents = WriteFontContents({{name + "/" + std::to_string(f.ySize), f.ySize}});
    // The damage is applied before writing, so both files reach the disk already damaged.
    c.damage(hunk, contents, layout);
    dir.Write(name + "/" + std::to_string(f.ySize), hunk);
    dir.Write(name + ".font", contents);
    zvFont* font = reinterpret_cast<zvFont*>(1);
    // Every damaged case must fail with 1064 and leave font null, never a partly opened font.
    EXPECT_EQ(OpenFontFile(Path(name + ".font").c_str(), f.ySize, &font), 1064);
    EXPECT_EQ(font, nullptr);
  }
  // The undamaged files of both kinds open (so each case above fails for its damage).
  for (bool colour : {false, true}) {
    TestFont f = colour ? ColourFont() : ProportionalFont();
    InstallBitmapFont(dir, "good", {f});
    zvFont* font = nullptr;
    EXPECT_EQ(OpenFontFile(Path("good.font").c_str(), f.ySize, &font), 0);
    CloseFont(font);
  }
}

// The relocations of a font file in their short form: 16-bit words (count,
// hunk, offsets, ended by 0), padded to a longword, under either block number.
Bytes WithShortRelocations(const Bytes& hunk, const FontFileLayout& l, uint8_t blockType) {
  // Reads the big-endian relocation count stored at relocCount in the long form.
  size_t count = (size_t)(hunk[l.relocCount] << 24 | hunk[l.relocCount + 1] << 16 |
                          hunk[l.relocCount + 2] << 8 | hunk[l.relocCount + 3]);
  // Keeps the file up to the word before the count, so the long relocation block and everything
  // after it are dropped and rebuilt below.
  Bytes out(hunk.begin(), hunk.begin() + (long)l.relocCount - 4);
  // The new block word uses the block number passed in, under the same 0x03 byte as the other
  // block words.
  out.insert(out.end(), {0, 0, 0x03, blockType});
  std::vector<uint16_t> words = {(uint16_t)count, 0};
  for (size_t i = 0; i < count; i++) {
    // Long entries start 8 bytes after the count (after the count and the hunk number), 4 bytes
    // each. Only their low 16 bits are kept, so every offset must fit in a word.
    size_t at = l.relocCount + 8 + 4 * i;
    words.push_back((uint16_t)(hunk[at + 2] << 8 | hunk[at + 3]));
  }
  words.push_back(0);
  // An odd number of words gets one zero word of padding, so the block ends on a longword. For
  // example, 3 offsets give 6 words, which already fit, while 2 offsets give 5 words plus one pad.
  if (words.size() % 2) words.push_back(0);
  for (uint16_t w : words) out.insert(out.end(), {(uint8_t)(w >> 8), (uint8_t)w});
  // Closes the rebuilt file with the final block word, which the copy above had cut off.
  out.insert(out.end(), {0, 0, 0x03, 0xF2});
  return out;
}

TEST_F(BitmapFontTest, TaggedContentsAndShortRelocationsRead) {
  TestFont f = PlainFont();
  FontFileLayout l;
  Bytes hunk = WriteFontHunkFile(f, &l);
  // Both block numbers for the short form must be read the same way.
  for (uint8_t blockType : {0xFC, 0xF7}) {
    SCOPED_TRACE(blockType);
    dir.Write("short/7", WithShortRelocations(hunk, l, blockType));
    // The extra true argument writes the contents in the tagged form named in the test's title.
    dir.Write("short.font", WriteFontContents({{"short/7", 7}}, true));
    zvFont* font = nullptr;
    ASSERT_EQ(OpenFontFile(Path("short.font").c_str(), 7, &font), 0);
    // Drawing 'B' at column 0 of an 8-wide strip checks that the short relocations were applied,
    // since the glyph reads back correctly.
    EXPECT_EQ(DrawnRows(font, "B", 8, 7), ExpectedRows(f.glyphs[1], 0, 8));
    CloseFont(font);
  }
}

}  // namespace
