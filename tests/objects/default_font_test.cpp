// The default font "topaz.font" 8: from the fonts-amiga outline, and from the
// built-in glyphs when that is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "gfx/plane.h"
#include "objects/default_font.h"
#include "objects/font.h"
#include "objects/text_font.h"
#include "tests/objects/support/font_fixture.h"

namespace {

// The 8 rows of a character of a built default font.
std::vector<std::string> GlyphRows(const zvTextFont* font, uint8_t c) {
  zvFont record = {};
  record.kind = ZV_FONT_BITMAP;
  record.handle = const_cast<zvTextFont*>(font);
  std::string text(1, (char)c);
  return DrawnRows(&record, text, 8, 8);
}

int Ink(const std::vector<std::string>& rows) {
  int n = 0;
  for (const auto& r : rows) n += (int)std::count(r.begin(), r.end(), '#');
  return n;
}

bool OutlineInstalled() { return fopen(ZV_DEFAULT_FONT_OUTLINE, "rb") != nullptr; }

TEST(DefaultFontTest, ServiceOpensTopaz8) {
  zvFont* font = nullptr;
  ASSERT_EQ(OpenFontService(&font), 0);
  EXPECT_STREQ(font->name, "topaz.font");
  EXPECT_EQ(font->size, 8);
  EXPECT_EQ(font->height, 8);
  EXPECT_EQ(font->baseline, 6);
  EXPECT_EQ(font->kind, ZV_FONT_BITMAP);
  EXPECT_EQ(DefaultFont(), font);
  zvTextExtent e = {};
  MeasureFontText(font, "abc", 3, 0, &e);
  EXPECT_EQ(e.width, 24);
  EXPECT_EQ(e.minX, 0);
  EXPECT_EQ(e.maxX, 23);
  EXPECT_EQ(e.minY, -6);
  EXPECT_EQ(e.maxY, 7);
  // Closing the default font leaves it open; the service hands out the same one.
  CloseFont(font);
  zvFont* again = nullptr;
  ASSERT_EQ(OpenFontService(&again), 0);
  EXPECT_EQ(again, font);
  CloseFontService();
  EXPECT_EQ(DefaultFont(), nullptr);
}

TEST(DefaultFontTest, RenderedFromTheClassicOutline) {
  if (!OutlineInstalled()) GTEST_SKIP() << "fonts-amiga is not installed";
  zvTextFont* font = BuildDefaultFont(ZV_DEFAULT_FONT_OUTLINE);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(DefaultFontFromOutline());
  EXPECT_EQ(font->YSize, 8);
  EXPECT_EQ(font->XSize, 8);
  EXPECT_EQ(font->Baseline, 6);
  // The package's 'A' on its 8 x 8 grid, standing on the baseline row.
  const std::vector<std::string> a = {"...##...", "..####..", "..####..", ".##..##.",
                                      ".######.", "##....##", "##....##", "........"};
  EXPECT_EQ(GlyphRows(font, 'A'), a);
  // Descenders reach below the baseline into row 7; capitals but Q's tail never do.
  for (uint8_t c : {'g', 'j', 'p', 'q', 'y'}) EXPECT_NE(GlyphRows(font, c)[7], "........") << c;
  for (uint8_t c = 'A'; c <= 'Z'; c++) if (c != 'Q') { EXPECT_EQ(GlyphRows(font, c)[7], "........") << c; }
  for (int c = 33; c < 127; c++) EXPECT_GE(Ink(GlyphRows(font, (uint8_t)c)), 3) << c;
  EXPECT_EQ(Ink(GlyphRows(font, ' ')), 0);
  FreeTextFont(font);
}

TEST(DefaultFontTest, BuiltInGlyphsStandInWithoutTheOutline) {
  for (const char* path : {(const char*)nullptr, "/nonexistent/Amiga-Regular.ttf", "/etc/hostname"}) {
    SCOPED_TRACE(path ? path : "null");
    zvTextFont* font = BuildDefaultFont(path);
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(DefaultFontFromOutline());
    const auto box = GlyphRows(font, 0x7F);
    std::set<std::vector<std::string>> seen = {box};
    for (int c = 33; c < 127; c++) {
      auto rows = GlyphRows(font, (uint8_t)c);
      EXPECT_GT(Ink(rows), 1) << (char)c;
      EXPECT_TRUE(seen.insert(rows).second) << (char)c << " looks like another glyph";
      // Drawn in columns 1..5, leaving the cell's gaps.
      for (const auto& r : rows) EXPECT_EQ(r[0] == '.' && r[6] == '.' && r[7] == '.', true) << (char)c;
    }
    EXPECT_EQ(Ink(GlyphRows(font, ' ')), 0);
    EXPECT_EQ(GlyphRows(font, 0xE9), box);
    EXPECT_EQ(GlyphRows(font, 0x05), box);  // below the first character
    FreeTextFont(font);
  }
}

// The rows rendered from an outline are kept for its bytes, not its name:
// a file that changes under the same name is read as it is now.
TEST(DefaultFontTest, AFileThatChangesUnderItsNameIsReadAnew) {
  if (!OutlineInstalled()) GTEST_SKIP() << "fonts-amiga is not installed";
  std::FILE* in = std::fopen(ZV_DEFAULT_FONT_OUTLINE, "rb");
  ASSERT_NE(in, nullptr);
  std::string outline;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) outline.append(buffer, n);
  std::fclose(in);
  char path[] = "/tmp/zv-default-font-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  auto write = [&](const std::string& bytes) {
    std::FILE* out = std::fopen(path, "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  };
  zvTextFont* reference = BuildDefaultFont(ZV_DEFAULT_FONT_OUTLINE);
  ASSERT_NE(reference, nullptr);
  const struct {
    const char* what;
    std::string bytes;
    bool fromOutline;
  } steps[] = {
      {"the outline", outline, true},
      {"the outline again", outline, true},
      {"text", "no font here", false},
      {"the outline back", outline, true},
      {"the outline with its tag spoiled", "XXXX" + outline.substr(4), false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    write(step.bytes);
    zvTextFont* font = BuildDefaultFont(path);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(DefaultFontFromOutline(), step.fromOutline);
    for (uint8_t c : {'A', 'g', '#'}) EXPECT_EQ(GlyphRows(font, c) == GlyphRows(reference, c), step.fromOutline) << c;
    FreeTextFont(font);
  }
  FreeTextFont(reference);
  unlink(path);
}

}  // namespace
