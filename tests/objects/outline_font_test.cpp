// Outline fonts: tag files, finding the outline file, coverage against
// FreeType's own rendering, styles, the measure cache, damaged tag files.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "gfx/plane.h"
#include "objects/font.h"
#include "tests/objects/support/font_fixture.h"

namespace {

// The plane FreeType draws for a text by itself: each glyph rendered and
// placed at the pen, kerning applied, coverage copied where non-zero.
std::vector<uint8_t> FreeTypeText(const std::string& text, int size, int baseline, int x, int y, int width,
                                  int height, bool eightBit) {
  std::vector<uint8_t> out((size_t)width * height);
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  // The face comes from the same file the "sans" tag names, so the library's rendering and the
  // font's rendering start from identical outlines.
  EXPECT_EQ(FT_New_Face(lib, ZV_TEST_OUTLINE_FILE, 0, &face), 0);
  // The char size is in 26.6 fixed point at 72 dpi on both axes, so one point is one pixel: size
  // 20 asks for a 20-pixel em.
  FT_Set_Char_Size(face, 0, size * 64, 72, 72);
  int pen = x;
  for (size_t i = 0; i < text.size(); i++) {
    FT_UInt gi = FT_Get_Char_Index(face, (unsigned char)text[i]);
    // Normal mode gives one coverage byte of 0..255 per pixel; mono gives rows packed eight pixels
    // to a byte.
    FT_Load_Glyph(face, gi, eightBit ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    FT_Render_Glyph(face->glyph, eightBit ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (int r = 0; r < (int)b.rows; r++)
      for (int c = 0; c < (int)b.width; c++) {
        // In mono rows the most significant bit comes first, so column 10 reads byte 1, bit 7-2=5;
        // pitch is the row stride in both modes.
        int v = eightBit ? b.buffer[r * b.pitch + c] : (b.buffer[r * b.pitch + c / 8] >> (7 - c % 8) & 1);
        // bitmap_left and bitmap_top place the bitmap against the pen and the baseline: its top
        // row sits bitmap_top pixels above y+baseline.
        int px = pen + face->glyph->bitmap_left + c, py = y + baseline - face->glyph->bitmap_top + r;
        // Only non-zero coverage is written and pixels off the plane are dropped, so glyphs cut at
        // negative x or y or at the far edges compare as clipped; a later glyph overwrites an
        // earlier one's coverage rather than adding to it.
        if (v && px >= 0 && py >= 0 && px < width && py < height) out[(size_t)py * width + px] = (uint8_t)v;
      }
    FT_Vector k = {0, 0};
    // Kerning between this glyph and the next joins the advance; the last character gets none.
    if (i + 1 < text.size())
      FT_Get_Kerning(face, gi, FT_Get_Char_Index(face, (unsigned char)text[i + 1]), FT_KERNING_DEFAULT, &k);
    // Advance and kerning are 26.6 values, and the division truncates: an advance of 780 with
    // kerning -70 moves the pen 710/64 = 11 pixels.
    pen += (int)((face->glyph->advance.x + k.x) / 64);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return out;
}

// Ascent and descent over A, A-grave, A-umlaut and q give the baseline.
int FreeTypeBaseline(int size) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  FT_New_Face(lib, ZV_TEST_OUTLINE_FILE, 0, &face);
  FT_Set_Char_Size(face, 0, size * 64, 72, 72);
  int ascent = 0, descent = 0;
  for (unsigned code : {0x41u, 0xC0u, 0xC4u, 0x71u}) {
    // The glyph is rendered mono, so bitmap_top and rows describe the ink as the 1-bit drawing has
    // it.
    FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    ascent = std::max(ascent, face->glyph->bitmap_top);
    // Descent is the rows below the baseline: a glyph 15 rows tall with top 11 reaches 4 below.
    descent = std::max(descent, (int)face->glyph->bitmap.rows - face->glyph->bitmap_top);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // This centres the ink in a box size pixels tall, rounding halves up: size 20, ascent 19,
  // descent 4 gives (20+19-4+1)/2 = 18.
  return (size + ascent - descent + 1) / 2;
}

class OutlineFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default font handed back here serves later as the bitmap font whose styles are compared
    // with the outline font's.
    ASSERT_EQ(OpenFontService(&defaultFont), 0);
    // Each test starts with a "sans" pair whose tag names the engine and the outline file
    // directly.
    Install("sans", TestOtag{"freetype", "", ZV_TEST_OUTLINE_FILE});
  }
  void TearDown() override { CloseFontService(); }
  void Install(const std::string& name, const TestOtag& otag) {
    // The font is opened through its .font file, and the .otag with the same stem supplies the
    // engine and file; without it the open fails, as the damaged-tag test shows.
    dir.Write(name + ".font", WriteOutlineContents());
    dir.Write(name + ".otag", WriteOtag(otag));
  }
  zvFont* Open(const std::string& name, int size) {
    zvFont* font = nullptr;
    // On failure the test is marked and nullptr comes back, so callers assert before using the
    // font.
    EXPECT_EQ(OpenFontFile(dir.File(name + ".font").c_str(), size, &font), 0);
    return font;
  }
  std::vector<uint8_t> Draw(zvFont* font, const std::string& text, int x, int y, int width, int height,
                            uint32_t style) {
    std::vector<uint8_t> out((size_t)width * height);
    // Antialiased text goes to a one-byte chunky plane so coverage values can be compared;
    // otherwise a 1-bit mask plane is read back as 0 or 1, matching the mono reference.
    if (style & ZV_STYLE_ANTIALIAS) {
      zvPlane* plane = AllocChunkyPlane(width, height, 1);
      RenderFontText(font, plane, nullptr, x, y, text.data(), (int32_t)text.size(), style, width, height);
      for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) out[(size_t)r * width + c] = plane->Planes[0][r * plane->BytesPerRow + c];
      FreePlane(plane);
    } else {
      zvPlane* plane = AllocMaskPlane(nullptr, width, height, 1);
      RenderFontText(font, plane, nullptr, x, y, text.data(), (int32_t)text.size(), style, width, height);
      for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++)
          out[(size_t)r * width + c] = MaskBit(plane->Planes[0] + r * plane->BytesPerRow, c);
      FreeMaskPlane(plane);
    }
    return out;
  }
  zvTextExtent Measure(zvFont* font, const std::string& text, uint32_t style) {
    // Zeroed first, so a failed measure leaves every field zero.
    zvTextExtent e = {};
    EXPECT_EQ(MeasureFontText(font, text.data(), (int32_t)text.size(), style, &e), 0);
    return e;
  }
  TempDir dir;
  zvFont* defaultFont = nullptr;
};

// All six fields must match: the widths can agree while the box differs.
bool SameExtent(const zvTextExtent& a, const zvTextExtent& b) {
  return a.width == b.width && a.height == b.height && a.minX == b.minX && a.minY == b.minY &&
         a.maxX == b.maxX && a.maxY == b.maxY;
}

TEST_F(OutlineFontTest, OpensWithTheFactsOfTheFace) {
  for (int size : {9, 16, 40}) {
    SCOPED_TRACE(size);
    zvFont* font = Open("sans", size);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->kind, ZV_FONT_OUTLINE);
    EXPECT_EQ(font->height, size);
    EXPECT_EQ(font->size, size);
    EXPECT_EQ(font->antialiasCapable, 1);
    EXPECT_EQ(font->baseline, FreeTypeBaseline(size));
    CloseFont(font);
  }
}

TEST_F(OutlineFontTest, CoverageIsFreeTypesOwn) {
  zvFont* font = Open("sans", 20);
  ASSERT_NE(font, nullptr);
  // Kerned pairs (To, AV) and glyphs cut at the bounds on both sides.
  struct Case {
    std::string text;
    int x, y, width, height;
  } cases[] = {{"To AVa", 3, 2, 120, 30}, {"Wg", -4, -3, 30, 22}, {"\xC4q\xE9", 10, 0, 24, 16}};
  for (const Case& c : cases)
    for (bool eightBit : {true, false}) {
      SCOPED_TRACE(c.text + (eightBit ? " 8-bit" : " 1-bit"));
      // Style 0 means 1-bit drawing.
      auto ours = Draw(font, c.text, c.x, c.y, c.width, c.height, eightBit ? uint32_t(ZV_STYLE_ANTIALIAS) : 0);
      auto theirs = FreeTypeText(c.text, 20, font->baseline, c.x, c.y, c.width, c.height, eightBit);
      EXPECT_EQ(ours, theirs);
      // More than 20 inked pixels, so two empty planes cannot pass the equality.
      EXPECT_GT(std::count_if(ours.begin(), ours.end(), [](uint8_t v) { return v != 0; }), 20);
    }
  CloseFont(font);
  // At a large size glyph maps are not kept; drawing twice gives the same.
  zvFont* large = Open("sans", 130);
  ASSERT_NE(large, nullptr);
  // Two passes at size 130 check that drawing again, with no kept glyph maps, renders identically.
  for (int pass = 0; pass < 2; pass++) {
    auto ours = Draw(large, "WAW", 2, 1, 330, 160, ZV_STYLE_ANTIALIAS);
    EXPECT_EQ(ours, FreeTypeText("WAW", 130, large->baseline, 2, 1, 330, 160, true));
  }
  CloseFont(large);
}

TEST_F(OutlineFontTest, OutlineFileIsFoundThreeWays) {
  struct Case {
    const char* what;
    TestOtag otag;
    bool beside;
    int code;
  } cases[] = {
      {"font-file tag", {"freetype", "", ZV_TEST_OUTLINE_FILE}, false, 0},
      {"file beside the tag file", {"freetype"}, true, 0},
      {"family through fontconfig", {"freetype", "DejaVu Sans"}, false, 0},
      {"unknown family", {"freetype", "No Such Family Zorvane"}, false, 1064},
      {"font-file tag naming nothing", {"freetype", "", "missing.ttf"}, false, 1064},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own stem, so an earlier install cannot answer for a later one.
    std::string name = "way" + std::to_string(n++);
    Install(name, c.otag);
    // This tag names no file, so the outline must be found as a .ttf with the tag's stem, made
    // here as a link.
    if (c.beside) { ASSERT_EQ(symlink(ZV_TEST_OUTLINE_FILE, dir.File(name + ".ttf").c_str()), 0); }
    zvFont* font = nullptr;
    EXPECT_EQ(OpenFontFile(dir.File(name + ".font").c_str(), 12, &font), c.code);
    zvFont* reference = Open("sans", 12);
    // An equal "Hello" width shows the same face was loaded, whichever way the file was found.
    if (font) { EXPECT_EQ(Measure(font, "Hello", 0).width, Measure(reference, "Hello", 0).width); }
    CloseFont(reference);
    CloseFont(font);
  }
}

TEST_F(OutlineFontTest, SpaceWidthAndHeightFactorComeFromTheTagFile) {
  // Besides the engine and file, the tag carries a space width of 2500 and a height factor; opened
  // at 10, the font gets pointSize 20 while its height stays 10.
  Install("wide", TestOtag{"freetype", "", ZV_TEST_OUTLINE_FILE, 2500, 0x00020001});
  zvFont* font = Open("wide", 10);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->height, 10);
  zvOutlineFont* outline = (zvOutlineFont*)font->handle;
  EXPECT_EQ(outline->pointSize, 20);
  // One space: 20 points x 2500 x 72 dpi / 635000.
  EXPECT_EQ(Measure(font, " ", 0).width, 20 * 2500 * 72 / 635000);
  // Three spaces are exactly three single widths, so no rounding accumulates across spaces.
  EXPECT_EQ(Measure(font, "   ", 0).width, 3 * (20 * 2500 * 72 / 635000));
  // Without the tag the face's own space (DejaVu: 0.318 em) serves.
  zvFont* plain = Open("sans", 20);
  // 20 x 0.318 = 6.36, so either rounding of the advance is accepted.
  int space = Measure(plain, " ", 0).width;
  EXPECT_GE(space, 6);
  EXPECT_LE(space, 7);
  CloseFont(plain);
  CloseFont(font);
}

TEST_F(OutlineFontTest, StylesTheFontDrawsItself) {
  zvFont* font = Open("sans", 20);
  ASSERT_NE(font, nullptr);
  struct Case {
    uint32_t style;
    int outline, bitmap;
  } cases[] = {{ZV_STYLE_BOLD, 1, 0},      {ZV_STYLE_ITALIC, 1, 0}, {ZV_STYLE_BOLD | ZV_STYLE_ITALIC, 1, 0},
               {ZV_STYLE_UNDERLINED, 0, 0}, {ZV_STYLE_ANTIALIAS, 0, 0}, {ZV_STYLE_BOLD | ZV_STYLE_UNDERLINED, 0, 0},
               {0, 0, 0}};
  for (const Case& c : cases) {
    // The outline font counts bold, italic and both as its own styles, but not underline,
    // antialias, 0, or bold combined with underline; the default bitmap font counts none of them.
    EXPECT_EQ(HasFontStyle(font, c.style), c.outline) << c.style;
    EXPECT_EQ(HasFontStyle(defaultFont, c.style), c.bitmap) << c.style;
  }
  // Bold is wider and inkier; italic leans: its top row starts further right.
  auto plain = Draw(font, "l", 4, 0, 30, 24, ZV_STYLE_ANTIALIAS);
  auto bold = Draw(font, "l", 4, 0, 30, 24, ZV_STYLE_ANTIALIAS | ZV_STYLE_BOLD);
  auto italic = Draw(font, "l", 4, 0, 30, 24, ZV_STYLE_ANTIALIAS | ZV_STYLE_ITALIC);
  auto ink = [](const std::vector<uint8_t>& p) {
    long sum = 0;
    for (uint8_t v : p) sum += v;
    return sum;
  };
  auto firstInk = [](const std::vector<uint8_t>& p, int row) {
    for (int c = 0; c < 30; c++)
      if (p[(size_t)row * 30 + c] > 128) return c;
    return -1;
  };
  EXPECT_GT(ink(bold), ink(plain) * 5 / 4);
  EXPECT_GT(Measure(font, "lllll", ZV_STYLE_BOLD).width, Measure(font, "lllll", 0).width);
  // Rows 12 and 1 above the baseline both cross the stem of l at size 20; upright, the stem starts
  // in the same column on both rows.
  int top = font->baseline - 12, bottom = font->baseline - 1;
  EXPECT_EQ(firstInk(plain, top), firstInk(plain, bottom));
  EXPECT_GE(firstInk(italic, top) - firstInk(italic, bottom), 2);
  CloseFont(font);
}

TEST_F(OutlineFontTest, MeasuringAnExtendedTextEqualsMeasuringItWhole) {
  zvFont* font = Open("sans", 20);
  zvFont* large = Open("sans", 40);
  ASSERT_TRUE(font && large);
  auto fresh = [&](zvFont* f, const std::string& text, uint32_t style) {
    // Clearing the cache before measuring gives the uncached reference extent.
    ClearOutlineExtentCache();
    return Measure(f, text, style);
  };
  struct Case {
    const char* what;
    zvFont* firstFont;
    std::string first;
    uint32_t firstStyle;
    std::string second;
    uint32_t secondStyle;
  } cases[] = {
      {"ab then abc", font, "ab", 0, "abc", 0},
      {"a kerned pair across the join", font, "T", 0, "To", 0},
      {"antialiased", font, "AV", ZV_STYLE_ANTIALIAS, "AVAT", ZV_STYLE_ANTIALIAS},
      {"plain then bold", font, "ab", 0, "abc", ZV_STYLE_BOLD},
      {"another font", large, "ab", 0, "abc", 0},
      {"the same text again", font, "abc", 0, "abc", 0},
      {"a shorter text", font, "abcd", 0, "abc", 0},
      {"spaces at the join", font, "a ", 0, "a  b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole text is measured fresh, then the first text is measured to fill the cache, then
    // the second is measured against that cache; the two extents must match whether or not the
    // cached entry could be extended.
    zvTextExtent whole = fresh(font, c.second, c.secondStyle);
    Measure(c.firstFont, c.first, c.firstStyle);
    zvTextExtent extended = Measure(font, c.second, c.secondStyle);
    EXPECT_TRUE(SameExtent(extended, whole)) << extended.width << " vs " << whole.width;
  }
  // The kerning across the join really shows: "To" is narrower than T plus o.
  EXPECT_LT(fresh(font, "To", 0).width, fresh(font, "T", 0).width + fresh(font, "o", 0).width);
  // A font measured first never answers for another.
  EXPECT_NE(fresh(large, "abc", 0).width, fresh(font, "abc", 0).width);
  CloseFont(large);
  CloseFont(font);
}

TEST_F(OutlineFontTest, MeasureAndDrawingAgree) {
  zvFont* font = Open("sans", 16);
  ASSERT_NE(font, nullptr);
  // The styles cover 1-bit, antialiased and synthesised bold-italic drawing.
  for (uint32_t style : {0u, (uint32_t)ZV_STYLE_ANTIALIAS, (uint32_t)(ZV_STYLE_BOLD | ZV_STYLE_ITALIC)}) {
    SCOPED_TRACE(style);
    // Characters without a glyph (a control code) are skipped by both.
    const std::string text = "Wax \x01jolly";
    zvTextExtent e = Measure(font, text, style);
    auto p = Draw(font, text, 20, 4, 200, 30, style | 0);
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int r = 0; r < 30; r++)
      for (int c = 0; c < 200; c++)
        if (p[(size_t)r * 200 + c]) {
          minX = std::min(minX, c), maxX = std::max(maxX, c);
          minY = std::min(minY, r), maxY = std::max(maxY, r);
        }
    // Extent x is relative to the drawing x of 20 and extent y to the baseline, with an exclusive
    // max; the extent may be looser than the ink but must contain it.
    EXPECT_LE(e.minX, minX - 20);
    EXPECT_GE(e.maxX, maxX - 20 + 1);
    EXPECT_LE(e.minY, minY - 4 - font->baseline);
    EXPECT_GE(e.maxY, maxY - 4 - font->baseline + 1);
    EXPECT_GT(e.width, 40);
  }
  CloseFont(font);
}

TEST_F(OutlineFontTest, DamagedTagFilesAreRefusedWith1064) {
  // Each case starts from a correct tag file and damages one part of it.
  Bytes good = WriteOtag(TestOtag{"freetype", "", ZV_TEST_OUTLINE_FILE});
  const std::pair<const char*, std::function<void(Bytes&)>> cases[] = {
      {"wrong identifier", [](Bytes& b) { PutBE32(b, 0, 0x80001002); }},
      {"size not the file's", [](Bytes& b) { PutBE32(b, 4, (uint32_t)b.size() + 4); }},
      {"too short", [](Bytes& b) { b.resize(8); PutBE32(b, 4, 8); }},
      {"no end tag", [](Bytes& b) { b.resize(24); PutBE32(b, 4, 24); PutBE32(b, 16, 0x80002012); }},
      {"engine name outside", [](Bytes& b) { PutBE32(b, 12, 0x7FFFFFFF); }},
      {"engine name without end", [](Bytes& b) {
         // The big-endian value at byte 12 is the engine name's offset; every byte from there to
         // the end is overwritten, so the name never ends.
         uint32_t at = b[12] << 24 | b[13] << 16 | b[14] << 8 | b[15];
         for (size_t i = at; i < b.size(); i++) b[i] = 'x';
       }},
      {"no engine", [](Bytes& b) { PutBE32(b, 8, 0x80009003); }},
      {"outline file not a font", [](Bytes& b) {}},
      {"tag file missing", [](Bytes& b) {}},
  };
  for (const auto& [what, damage] : cases) {
    SCOPED_TRACE(what);
    Bytes b = good;
    damage(b);
    // Both files are rewritten for every case, so one case's damage cannot carry into the next.
    dir.Write("bad.font", WriteOutlineContents());
    dir.Write("bad.otag", b);
    // Two cases leave the bytes intact and set up their fault here instead: a tag naming 300 bytes
    // that are no font, or no tag file at all.
    if (std::string(what) == "outline file not a font") {
      dir.Write("junk.ttf", Bytes(300, 0x5A));
      dir.Write("bad.otag", WriteOtag(TestOtag{"freetype", "", dir.File("junk.ttf")}));
    }
    if (std::string(what) == "tag file missing") unlink(dir.File("bad.otag").c_str());
    // The pointer starts non-null, so the check below shows a failed open writes nullptr rather
    // than leaving the value as it was.
    zvFont* font = reinterpret_cast<zvFont*>(1);
    EXPECT_EQ(OpenFontFile(dir.File("bad.font").c_str(), 12, &font), 1064);
    EXPECT_EQ(font, nullptr);
  }
  zvFont* font = nullptr;
  dir.Write("bad.otag", good);
  // Size 0 is refused even with the good tag, and the open at 12 that follows succeeds, so the
  // file itself is sound.
  EXPECT_EQ(OpenFontFile(dir.File("bad.font").c_str(), 0, &font), 1064);  // no size
  EXPECT_EQ(OpenFontFile(dir.File("bad.font").c_str(), 12, &font), 0);
  CloseFont(font);
}

// A face of bitmap strikes only (a BDF file): FreeType gives 1-bit maps, so
// the font cannot draw antialiased, and its 1-bit glyphs draw as they are.
TEST_F(OutlineFontTest, BitmapOnlyFaceIsNotAntialiasCapable) {
  const char* bdf =
      "STARTFONT 2.1\nFONT -test-strike-medium-r-normal--8-80-75-75-c-40-iso8859-1\nSIZE 8 75 75\n"
      "FONTBOUNDINGBOX 4 8 0 -2\nSTARTPROPERTIES 2\nFONT_ASCENT 6\nFONT_DESCENT 2\nENDPROPERTIES\n"
      "CHARS 2\n"
      "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 5 0\nBBX 4 4 0 0\nBITMAP\n60\n90\nF0\n90\nENDCHAR\n"
      "STARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 5 0\nBBX 4 4 0 0\nBITMAP\nE0\nF0\n90\nE0\nENDCHAR\n"
      "ENDFONT\n";
  dir.Write("strike.bdf", Bytes(bdf, bdf + strlen(bdf)));
  Install("strike", TestOtag{"freetype", "", dir.File("strike.bdf")});
  zvFont* font = Open("strike", 8);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->antialiasCapable, 0);
  // Each glyph's DWIDTH advances the pen 5 pixels, so two glyphs give 10.
  EXPECT_EQ(Measure(font, "AB", 0).width, 10);
  auto p = Draw(font, "AB", 0, 0, 12, 8, 0);
  std::string rows;
  // The glyphs are 4 rows tall with no offset, so they fill the four rows above the baseline; '/'
  // ends each row.
  for (int r = font->baseline - 4; r < font->baseline; r++) {
    for (int c = 0; c < 10; c++) rows += p[(size_t)r * 12 + c] ? '#' : '.';
    rows += '/';
  }
  EXPECT_EQ(rows, ".##..###../#..#.####./####.#..#./#..#.###../");
  // Antialiased drawing has no maps to draw: nothing changes.
  auto aa = Draw(font, "AB", 0, 0, 12, 8, ZV_STYLE_ANTIALIAS);
  // Every pixel of the antialiased drawing must stay zero.
  EXPECT_EQ(std::count(aa.begin(), aa.end(), 0), (long)aa.size());
  CloseFont(font);
}

}  // namespace
