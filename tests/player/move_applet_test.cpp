// Moves through the real program under the virtual clock: the frame log
// (one line per frame wait) counts the frames of a move along a path, and
// the display dumped at the end shows where the object stopped: a brush, a
// from-disk anim and a sprite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/support/anim_writer.h"
#include "tests/player/support/applet_fixture.h"

namespace {

constexpr int32_t kWidth = 120, kHeight = 100;

const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// An 8 x 4 anim of three frames in pens 1, 2 and 3.
std::vector<uint8_t> ThreeColourAnim() {
  AnimSpec spec;
  spec.first.width = 8;
  spec.first.height = 4;
  spec.first.planes = 2;
  spec.first.palette = kPalette;
  for (uint32_t pen = 1; pen <= 3; pen++) {
    std::vector<uint32_t> pens(8 * 4, pen);
    if (pen == 1) spec.first.pixels = pens; else spec.frames.push_back(pens);
  }
  return WriteAnim(spec);
}

class MoveApplet : public AppletTest {
 protected:
  MoveApplet() : AppletTest("moves") {}
  PlayerRun Play(const std::string& source) {
    return PlayApplet(source, {.width = kWidth, .height = kHeight, .colour = 0x000000, .frameLog = true});
  }
};

// A brush on a sine wave from (0, 50) to (100, 50) at 10 pixels a frame: ten
// frames on the wave, one more back on the line; every frame shows the
// brush somewhere else. With layers off it ends drawn there, no layer left.
TEST_F(MoveApplet, ABrushFollowsASineWaveAndEndsDrawnWhereItStopped) {
  std::string source =
      "CreateBrush(1, 6, 4, $FF0000)\n"
      "MoveBrush(1, 0, 50, 100, 50, 10, #SINE)\n"
      "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n"
      "MoveBrush(1, 0, 0, 0, 0)\n";
  PlayerRun run = Play(source);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "0\n");
  std::vector<std::string> hashes = FrameHashes();
  ASSERT_EQ(hashes.size(), 11u);
  for (size_t i = 1; i < hashes.size(); i++) EXPECT_NE(hashes[i], hashes[i - 1]) << "frame " << i + 1;
  PnmImage shown = Dump();
  ASSERT_EQ(shown.width, kWidth);
  for (int32_t y = 0; y < kHeight; y++)
    for (int32_t x = 0; x < kWidth; x++) {
      bool brush = x >= 100 && x < 106 && y >= 50 && y < 54;
      ASSERT_EQ(At(shown, x, y), brush ? 0xFF0000u : 0u) << x << "," << y;
    }
}

// An anim read from its file frame by frame, moved with layers off and
// then with layers on: each decoded frame is freed once, and the anim ends
// drawn on the frame it reached.
TEST_F(MoveApplet, AnAnimFromDiskMovesWithAndWithoutLayers) {
  std::string anim = dir.Write("a.anim", ThreeColourAnim());
  std::string source =
      "LoadAnim(1, \"" + anim + "\", {fromdisk = 1})\n"
      "MoveAnim(1, 0, 10, 20, 10, 10, 1)\n"
      "EnableLayers()\nMoveAnim(1, 0, 60, 40, 60, 10)\n"
      "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n";
  PlayerRun run = Play(source);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "1\n");
  EXPECT_EQ(FrameHashes().size(), 2u + 4u);
  PnmImage shown = Dump();
  EXPECT_EQ(At(shown, 20, 10), kPalette[2]);  // frame 2 of 3 at the end of the first move
  EXPECT_EQ(At(shown, 27, 13), kPalette[2]);
  EXPECT_EQ(At(shown, 5, 10), 0u);
  EXPECT_EQ(At(shown, 40, 60), kPalette[1]);  // four frames: 1 2 3 1
  EXPECT_EQ(At(shown, 5, 60), 0u);
}

// A sprite cut from a sheet (its second frame green, the others red) is
// moved with its frame stepping each frame: five frames, ending on frame 2
// where the move stopped; with layers on the move is refused.
TEST_F(MoveApplet, ASpriteMovesSteppingItsFrames) {
  std::string source =
      "CreateBrush(2, 24, 8, $FF0000)\nCreateBrush(3, 8, 8, $00FF00)\n"
      "SelectBrush(2)\nDisplayBrush(3, 8, 0)\nEndSelect()\n"
      "CreateSprite(1, #BRUSH, 2, 8, 8, 3, 3)\n"
      "MoveSprite(1, 0, 20, 50, 20, 10, 1)\n"
      "DebugPrint(GetAttribute(#SPRITE, 1, #ATTRCURFRAME), GetAttribute(#SPRITE, 1, #ATTRXPOS))\n"
      "RemoveSprites(True)\nEnableLayers()\nExitOnError(False)\n"
      "MoveSprite(1, 0, 20, 50, 20)\nDebugPrint(GetLastError())\n";
  PlayerRun run = Play(source);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "2 50\n1161\n");
  EXPECT_EQ(FrameHashes().size(), 5u);
  PnmImage shown = Dump();
  EXPECT_EQ(At(shown, 50, 20), 0x00FF00u);
  EXPECT_EQ(At(shown, 57, 27), 0x00FF00u);
  EXPECT_EQ(At(shown, 49, 20), 0u);
  EXPECT_EQ(At(shown, 5, 20), 0u);
}

// The same anim with its last delta pointing far beyond its chunk: the
// move ends with the decoding error when the third frame is due, the anim
// drawn on the frame it showed, and no layer left.
TEST_F(MoveApplet, AFrameThatCannotBeDecodedEndsTheMove) {
  std::vector<uint8_t> bytes = ThreeColourAnim();
  ASSERT_TRUE(BreakLastDelta(&bytes));
  std::string anim = dir.Write("broken.anim", bytes);
  std::string source =
      "LoadAnim(1, \"" + anim + "\", {fromdisk = 1})\nExitOnError(False)\n"
      "MoveAnim(1, 0, 10, 60, 10, 10, 1)\n"
      "DebugPrint(GetLastError(), GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n";
  PlayerRun run = Play(source);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "1269 0\n");
  EXPECT_EQ(FrameHashes().size(), 2u);
  PnmImage shown = Dump();
  EXPECT_EQ(At(shown, 20, 10), kPalette[2]);
  EXPECT_EQ(At(shown, 5, 10), 0u);
}

}  // namespace
