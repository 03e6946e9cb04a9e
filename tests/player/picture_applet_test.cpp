// Brushes and background pictures through the real program: preloads of
// pictures from files, from files linked into the applet and of missing
// files; the display showing them, and files the script saves, read back by
// netpbm and compared pixel by pixel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/player/support/applet_fixture.h"

namespace {

// Each test gets a directory with two pictures, written as PPM and converted by netpbm, and plays
// on a 20 x 10 black display unless a background picture changes its size.
class PictureApplet : public AppletTest {
 protected:
  // This name is the one the error reports give, as pictures.zvs.
  PictureApplet() : AppletTest("pictures") {}
  void SetUp() override {
    // A 6 x 4 picture: the left half red, the right half blue, and a
    // 3 x 2 one of magenta around a green centre, both made by netpbm.
    ASSERT_TRUE(WritePpm(dir.File("big.ppm"), 6, 4, [](int32_t x, int32_t) { return x < 3 ? 0xFF0000u : 0x0000FFu; }));
    ASSERT_TRUE(WritePpm(dir.File("small.ppm"), 3, 2,
                         [](int32_t x, int32_t y) { return x == 1 && y == 0 ? 0x00FF00u : 0xFF00FFu; }));
    // Conversion errors are discarded, and a failed conversion fails the setup before any test
    // body runs.
    ASSERT_TRUE(RunShell("pnmtopng " + dir.File("big.ppm") + " > " + dir.File("big.png") + " 2>/dev/null"));
    ASSERT_TRUE(RunShell("ppmtobmp " + dir.File("small.ppm") + " > " + dir.File("small.bmp") + " 2>/dev/null"));
  }

  PlayerRun Play(const std::string& source, const std::vector<AppletPreload>& preloads) {
    return PlayApplet(source, {.width = 20, .height = 10, .colour = 0x000000, .preloads = preloads});
  }

  // line is the script line a failing preload is reported at, as the missing-file test checks.
  static AppletPreload Entry(PreloadType type, uint32_t id, const std::string& name, uint32_t line) {
    AppletPreload e;
    e.type = uint8_t(type);
    e.id = id;
    e.name = name;
    e.line = line;
    return e;
  }

  PnmImage ReadPicture(const std::string& name) { return AppletTest::ReadPicture(name, true); }
};

TEST_F(PictureApplet, PreloadedPicturesFromFilesAndFromTheApplet) {
  AppletPreload bgpic = Entry(PreloadType::BGPic, 2, dir.File("big.png"), 1);
  AppletPreload brush = Entry(PreloadType::Brush, 1, dir.File("small.bmp"), 2);
  // Makes magenta the brush's key colour, so those pixels leave the picture below visible.
  brush.transparency = 0xFF00FF;
  AppletPreload linked = Entry(PreloadType::Brush, 3, "linked.png", 3);
  // The brush comes from bytes stored in the applet rather than from a file; its name only labels
  // the entry.
  linked.hasData = true;
  linked.data = dir.Read("big.png");
  // x 2 and width 2 with height 1 cut columns 2 and 3 of the top row; the red/blue split is at
  // column 3, so the brush is red then blue.
  linked.x = 2;
  linked.width = 2;
  linked.height = 1;
  std::string source =
      "DisplayBGPic(2)\n"
      "DisplayBrush(1, 1, 1)\n"
      "DisplayBrush(3, 0, 3)\n"
      "SaveBrush(3, \"" + dir.File("linked.bmp") + "\")\n"
      "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRWIDTH), GetAttribute(#DISPLAY, 0, #ATTRHEIGHT))\n";
  // Showing the 6 x 4 background picture resizes the display, so the script prints "6 4", not 20
  // and 10.
  PlayerRun run = Play(source, {bgpic, brush, linked});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "6 4\n");
  PnmImage shown = ReadPicture("dump.png");
  ASSERT_EQ(shown.width, 6);
  ASSERT_EQ(shown.height, 4);
  // Row 1 from x 1: the brush's magenta is its key colour, so only its green
  // centre at (2, 1) covers the picture.
  EXPECT_EQ(At(shown, 1, 1), 0xFF0000u);
  // The small brush drawn at (1, 1) puts its green centre, local (1, 0), at (2, 1); its magenta at
  // local (2, 0) lets the picture's blue through at (3, 1).
  EXPECT_EQ(At(shown, 2, 1), 0x00FF00u);
  EXPECT_EQ(At(shown, 3, 1), 0x0000FFu);
  // Local (1, 1) of the brush is magenta, so the picture's red shows at (2, 2).
  EXPECT_EQ(At(shown, 2, 2), 0xFF0000u);
  // The linked brush is columns 2 and 3 of the first row: red, blue.
  EXPECT_EQ(At(shown, 0, 3), 0xFF0000u);
  EXPECT_EQ(At(shown, 1, 3), 0x0000FFu);
  EXPECT_EQ(At(shown, 2, 3), 0xFF0000u);
  PnmImage saved = ReadPicture("linked.bmp");
  ASSERT_EQ(saved.width, 2);
  ASSERT_EQ(saved.height, 1);
  EXPECT_EQ(At(saved, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(saved, 1, 0), 0x0000FFu);
}

TEST_F(PictureApplet, OneFileCutIntoBrushesThroughTheCache) {
  // An alpha channel for the 6 x 4 picture: column x has alpha 40x.
  std::string pgm = "P2\n6 4\n255\n";
  // Value i sits in column i % 6, so column 0 gets alpha 0 and column 5 gets 200.
  for (int i = 0; i < 24; i++) pgm += std::to_string(40 * (i % 6)) + "\n";
  dir.Write("alpha.pgm", std::vector<uint8_t>(pgm.begin(), pgm.end()));
  ASSERT_TRUE(RunShell("pnmtopng -alpha=" + dir.File("alpha.pgm") + " " + dir.File("big.ppm") + " > " +
                       dir.File("alpha.png") + " 2>/dev/null"));
  AppletPreload left = Entry(PreloadType::Brush, 1, dir.File("alpha.png"), 1);
  left.width = 3;
  // Starts at column 3 and keeps the full width, making it 3 wide; it alone asks for the alpha
  // channel.
  AppletPreload right = Entry(PreloadType::Brush, 2, dir.File("alpha.png"), 2);
  right.x = 3;
  right.loadAlpha = 1;
  AppletPreload half = Entry(PreloadType::Brush, 3, dir.File("alpha.png"), 3);
  // Rows 2 and 3 at the full width 6 give the 6 x 2 brush saved as 3.png.
  half.y = 2;
  half.globalAlpha = 128;
  std::string source = "SaveBrush(1, \"" + dir.File("1.png") + "\", 0, #IMGFMT_PNG)\n" +
                       "SaveBrush(2, \"" + dir.File("2.png") + "\", 0, #IMGFMT_PNG)\n" +
                       "SaveBrush(3, \"" + dir.File("3.png") + "\", 0, #IMGFMT_PNG)\n";
  PlayerRun run = Play(source, {left, right, half});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  // Brush 1 drops the alpha channel it loaded for the cache; brush 2 takes
  // it from the cache; brush 3 loads no alpha, so its global alpha makes a
  // new channel of 128 everywhere.
  struct Case {
    const char* file;
    int32_t width, height, firstColumn;
    int alpha;  // 0: opaque, 1: the picture's (40 per column), 2: 128
  } cases[] = {{"1.png", 3, 4, 0, 0}, {"2.png", 3, 4, 3, 1}, {"3.png", 6, 2, 0, 2}};
  for (const Case& c : cases) {
    PnmImage p = ReadPicture(c.file);
    ASSERT_EQ(p.width, c.width) << c.file;
    ASSERT_EQ(p.height, c.height) << c.file;
    // Only the top row of each saved picture is checked: pixels[x] for x below the width.
    for (int32_t x = 0; x < c.width; x++) {
      uint32_t px = p.pixels[size_t(x)];
      EXPECT_EQ(px & 0xFFFFFF, c.firstColumn + x < 3 ? 0xFF0000u : 0x0000FFu) << c.file << " " << x;
      // For 2.png firstColumn is 3, so x 0 expects 40 * 3 = 120 and x 2 expects 200.
      uint32_t alpha = c.alpha == 0 ? 255 : c.alpha == 1 ? uint32_t(40 * (c.firstColumn + x)) : 128;
      EXPECT_EQ(px >> 24, alpha) << c.file << " " << x;
    }
  }
}

TEST_F(PictureApplet, SavingWhereTheUserMayNotWriteLeavesNoFile) {
  std::string source = "CreateBrush(1, 4, 4, $123456)\n"
                       "SaveBrush(1, \"ok.png\", 0, #IMGFMT_PNG)\n"
                       "SaveBrush(1, \"locked/no.png\", 0, #IMGFMT_PNG)\n"
                       "DebugPrint(\"not reached\")\n";
  WriteFileBytes(dir.File("save.zva"), SimpleApplet(source, "save.zvs"));
  GiveToUnprivilegedUser(dir.path());
  // Mode 0555 sets no write bit, so the unprivileged run cannot create anything inside the
  // directory.
  ASSERT_EQ(mkdir(dir.File("locked").c_str(), 0555), 0);
  PlayerRun run = RunAppletUnprivileged(dir.File("save.zva"), dir.path());
  EXPECT_NE(run.output.find("@_zverror3:save.zvs*"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("not reached"), std::string::npos) << run.output;
  // Neither the picture nor anything else was left in the locked directory by the refused save.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("locked")));
  PnmImage saved = ReadPicture("ok.png");
  ASSERT_EQ(saved.width, 4);
  EXPECT_EQ(At(saved, 3, 3), 0x123456u);
  // No temporary file is left beside the saved picture.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // Only the files from SetUp, the applet, the locked directory, back.pnm and ok.png may be
  // present; any other name left by the save fails the test.
  EXPECT_EQ(names, (std::vector<std::string>{"back.pnm", "big.png", "big.ppm", "locked", "ok.png", "save.zva",
                                             "small.bmp", "small.ppm"}));
}

// A preloaded background picture with id 1 sets the display's size, 6 rather than the 20 asked
// for.
TEST_F(PictureApplet, APreloadedFirstPictureIsTheDisplay) {
  PlayerRun run = Play("DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRWIDTH))\n",
                       {Entry(PreloadType::BGPic, 1, dir.File("big.png"), 1)});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "6\n");
  PnmImage shown = ReadPicture("dump.png");
  ASSERT_EQ(shown.width, 6);
  EXPECT_EQ(At(shown, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(shown, 5, 3), 0x0000FFu);
}

TEST_F(PictureApplet, ANegativeSizeInABrushEntryFailsAtItsLine) {
  AppletPreload bad = Entry(PreloadType::Brush, 1, dir.File("big.png"), 3);
  bad.width = -4;
  // "ran" must not appear: the bad entry stops the applet before its first line runs, with the
  // entry's line, 3, in the report.
  PlayerRun run = Play("DebugPrint(\"ran\")\nWait(1)\nWait(1)\n", {bad});
  EXPECT_NE(run.output.find("@_zverror3:pictures.zvs*Width/height values must be greater than 0!"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("ran"), std::string::npos) << run.output;
}

TEST_F(PictureApplet, AMissingPictureFailsAtItsEntrysLine) {
  struct Case {
    PreloadType type;
    const char* command;
  } cases[] = {{PreloadType::Brush, "brush"}, {PreloadType::BGPic, "bgpic"}};
  for (const Case& c : cases) {
    // The present entry loads fine, so the report must come from the missing one, not from the
    // first entry.
    AppletPreload present = Entry(PreloadType::Brush, 1, dir.File("small.bmp"), 2);
    AppletPreload missing = Entry(c.type, 5, dir.File("gone.png"), 4);
    PlayerRun run = Play("DebugPrint(\"ran\")\nWait(1)\nWait(1)\nWait(1)\nWait(1)\n", {present, missing});
    EXPECT_EQ(run.output.find("ran"), std::string::npos) << run.output;
    // The report names the entry's own line (4) and the file.
    EXPECT_NE(run.output.find("@_zverror4:pictures.zvs*Cannot read file " + dir.File("gone.png") + " !"),
              std::string::npos)
        << c.command << ": " << run.output;
  }
}

TEST_F(PictureApplet, BackgroundPicturesShownAndRefused) {
  struct Case {
    std::string script;
    std::string message;  // part of the report; empty: runs
    int32_t width, height;
    uint32_t topLeft;
  } cases[] = {
      {"CreateBGPic(3, 8, 5, $336699)\nDisplayBGPic(3)", "", 8, 5, 0x336699},
      {"CreateGradientBGPic(3, 0, $000000, $FFFFFF, 4, 9)\nDisplayBGPic(3)", "", 4, 9, 0x000000},
      {"CreateBrush(1, 2, 2, $445566)\nCreateTexturedBGPic(3, 1, 5, 3)\nDisplayBGPic(3)", "", 5, 3, 0x445566},
      {"LoadBGPic(3, \"" + dir.File("big.png") + "\")\nDisplayBGPic(3)\nFreeBGPic(3)", "", 6, 4, 0xFF0000},
      {"LoadBGPic(3, \"" + dir.File("big.png") + "\")\nScaleBGPic(3, \"50%\", #KEEPASPRAT)\nDisplayBGPic(3)", "", 3,
       2, 0xFF0000},
      {"CreateBGPic(3, 4000, 3000)\nDisplayBGPic(3)", "Unable to change display size to 4000x3000 !", 20, 10, 0},
      {"CreateBGPic(2, 0, 100)", "Wrong usage", 20, 10, 0},
      {"CreateGradientBGPic(2, 0, 0, 0, 0, 100)", "must be greater than 0", 20, 10, 0},
      {"ScaleBGPic(1, 10, 10)", "Attempt to modify the active background picture!", 20, 10, 0},
      {"DisplayBGPicPart(-1, 20, 0, 1, 1)", "Specified coordinates are out of range!", 20, 10, 0},
      {"DisplayBGPicPart(-1, 0, -3, 1, 1)", "Negative coordinates are not allowed here!", 20, 10, 0},
      {"DisplayBGPic(7)", "Could not find BGPic 7!", 20, 10, 0},
      {"LoadBGPic(3, \"" + dir.File("big.png") + "\", $FF0000)\nHideDisplay()\nDisplayBGPic(3)", "minimized", 20, 10,
       0},
      {"CreateBGPic(3, 8, 5, $336699)\nDisplayBGPic(3)\nScaleBGPic(3, 2, 2)", "active background picture", 8, 5, 0},
      {"CreateBGPic(3, 8, 5, $336699)\nDisplayBGPic(3)\nFreeBGPic(3)\nFreeBGPic(3)", "Could not find BGPic 3!", 8, 5,
       0},
      {"CreateBGPic(3, 4, 4, $FF0000)\nDisplayBGPicPart(3, 1, 1, 2, 2, 0, 0)", "", 20, 10, 0xFF0000},
      // A shaped picture: its red half is the key colour, the window shows the blue half.
      {"LoadBGPic(3, \"" + dir.File("big.png") + "\", $FF0000)\nDisplayBGPic(3)\nDisplayBGPicPart(3, 3, 0, 1, 1, 0, 0)",
       "", 6, 4, 0x0000FF},
  };
  // Cases with a message only search the output for it, without checking status or dump; the
  // others must exit with 0 and dump the size and top-left pixel given.
  for (const Case& c : cases) {
    PlayerRun run = Play(c.script + "\n", {});
    if (!c.message.empty()) {
      EXPECT_NE(run.output.find(c.message), std::string::npos) << c.script << ": " << run.output;
      continue;
    }
    ASSERT_EQ(run.status, 0) << c.script << ": " << run.output << run.errors;
    PnmImage shown = ReadPicture("dump.png");
    EXPECT_EQ(shown.width, c.width) << c.script;
    EXPECT_EQ(shown.height, c.height) << c.script;
    // At is read only when the dump has a width, so an empty dump reports a size mismatch instead
    // of reading a pixel.
    if (shown.width > 0) { EXPECT_EQ(At(shown, 0, 0), c.topLeft) << c.script; }
  }
}

TEST_F(PictureApplet, AFreedDisplayedPictureStaysUntilTheNextOneIsShown) {
  // DisplayBGPic(3) is called again after the replacement: the display keeps the old 8-wide
  // picture until the new 4 x 4 one is shown, so 8 is printed and the final dump is 4 wide and
  // white.
  std::string source = "CreateBGPic(3, 8, 5, $336699)\nDisplayBGPic(3)\n"
                       "CreateBGPic(3, 4, 4, $FFFFFF)\n"  // replaces the displayed one: it lives on as 44975
                       "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRWIDTH))\n"
                       "DisplayBGPic(3)\n";
  PlayerRun run = Play(source, {});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "8\n");
  PnmImage shown = ReadPicture("dump.png");
  EXPECT_EQ(shown.width, 4);
  EXPECT_EQ(At(shown, 0, 0), 0xFFFFFFu);
}

}  // namespace
