// Sprites through the real program: an applet loads a frame sheet, shows,
// steps, moves and removes a sprite with drawings under it, and snapshots
// and the final display dump are read back by netpbm and checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/support/applet_fixture.h"

namespace {

class SpritesApplet : public AppletTest {
 protected:
  SpritesApplet() : AppletTest("sprites") {}
  PlayerRun Play(const std::string& source, const std::vector<AppletPreload>& preloads = {}) {
    AppletSetup setup{.width = 20, .height = 10, .colour = 0x000000};
    if (!preloads.empty()) setup.preloads = preloads;
    return PlayApplet(source, setup);
  }

  // The 8 x 4 sheet of two frames: red, then green with a magenta hole.
  void WriteSheet() {
    ASSERT_TRUE(WritePpm(dir.File("sheet.ppm"), 8, 4, [](int32_t x, int32_t y) {
      return x < 4 ? 0xFF0000u : x == 5 && y == 1 ? 0xFF00FFu : 0x00FF00u;
    }));
    ASSERT_TRUE(RunShell("pnmtopng " + dir.File("sheet.ppm") + " > " + dir.File("sheet.png") + " 2>/dev/null"));
  }
};

TEST_F(SpritesApplet, LoadShowStepMoveAndRemove) {
  WriteSheet();
  std::string source =
      "LoadSprite(1, \"" + dir.File("sheet.png") + "\", {width = 4, height = 4, frames = 2, fpr = 2, "
      "transparency = $FF00FF})\n"
      "DisplaySprite(1, 2, 2)\n" + Snap("first.png") +
      "DisplaySprite(1, 2, 2)\n" + Snap("second.png") +
      "DisplaySprite(1, 12, 4, 2)\n"
      "CreateBrush(3, 20, 10, $0000FF)\nDisplayBrush(3, 0, 0)\n" + Snap("under.png") +
      "DebugPrint(GetAttribute(#SPRITE, 1, #ATTRNUMFRAMES), GetAttribute(#SPRITE, 1, #ATTRXPOS))\n"
      "RemoveSprite(1)\n" + Snap("removed.png") +
      "DisplaySprite(1, 0, 0, 1)\nRemoveSprites(True)\nFreeSprite(1)\n"
      "DisplaySprite(1, 0, 0)\n";
  PlayerRun run = Play(source);
  // The last line's missing sprite is reported, so the run fails.
  ASSERT_EQ(run.status, 10) << run.output << run.errors;
  EXPECT_NE(run.output.find("2 12\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Could not find sprite 1!"), std::string::npos) << run.output;

  PnmImage first = ReadPicture("first.png");
  ASSERT_EQ(first.width, 20);
  EXPECT_EQ(At(first, 2, 2), 0xFF0000u);
  EXPECT_EQ(At(first, 5, 5), 0xFF0000u);
  EXPECT_EQ(At(first, 6, 6), 0x000000u);
  PnmImage second = ReadPicture("second.png");
  EXPECT_EQ(At(second, 2, 2), 0x00FF00u);
  EXPECT_EQ(At(second, 3, 3), 0x000000u);  // the key colour's hole
  PnmImage under = ReadPicture("under.png");
  EXPECT_EQ(At(under, 2, 2), 0x0000FFu);   // the old place shows the drawing
  EXPECT_EQ(At(under, 12, 4), 0x00FF00u);  // the sprite stays on top of it
  EXPECT_EQ(At(under, 13, 5), 0x0000FFu);  // through the hole
  PnmImage removed = ReadPicture("removed.png");
  EXPECT_EQ(At(removed, 12, 4), 0x0000FFu);
  // RemoveSprites(True) left the last sprite's pixels in the picture.
  PnmImage end = ReadPicture("dump.png");
  EXPECT_EQ(At(end, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(end, 12, 4), 0x0000FFu);
}

// Sprites of the preload list keep their frames as pictures until the
// display opens; two entries of one file share its cached copy.
TEST_F(SpritesApplet, PreloadedSpritesAreShownOnceTheDisplayExists) {
  WriteSheet();
  AppletPreload sheet;
  sheet.type = uint8_t(PreloadType::Sprite);
  sheet.id = 1;
  sheet.name = dir.File("sheet.png");
  sheet.line = 1;
  sheet.transparency = 0xFF00FF;
  sheet.width = 4;
  sheet.height = 4;
  sheet.frames = 2;
  sheet.framesPerRow = 2;
  AppletPreload whole = sheet;
  whole.id = 2;
  whole.line = 2;
  whole.transparency = 0xFFFFFFFFu;
  whole.width = whole.height = whole.frames = whole.framesPerRow = 0;
  std::string source =
      "DisplaySprite(1, 0, 0, 2)\nDisplaySprite(2, 10, 4)\n"
      "DebugPrint(GetAttribute(#SPRITE, 1, #ATTRNUMFRAMES), GetAttribute(#SPRITE, 2, #ATTRWIDTH))\n";
  PlayerRun run = Play(source, {sheet, whole});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "2 8\n");
  PnmImage end = ReadPicture("dump.png");
  ASSERT_EQ(end.width, 20);
  EXPECT_EQ(At(end, 0, 0), 0x00FF00u);
  EXPECT_EQ(At(end, 1, 1), 0x000000u);  // the key colour of sprite 1's hole
  EXPECT_EQ(At(end, 10, 4), 0xFF0000u);
  EXPECT_EQ(At(end, 15, 5), 0xFF00FFu);  // sprite 2 has no key colour
}

}  // namespace
