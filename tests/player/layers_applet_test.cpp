// Layers through the real program: applets that stack, hide, tint, fade,
// reorder, move and free layers, with snapshots saved along the way and the
// display dumped at the end, read back by netpbm and checked pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/support/applet_fixture.h"

namespace {

class LayersApplet : public AppletTest {
 protected:
  LayersApplet() : AppletTest("layers") {}
  PlayerRun Play(const std::string& source) {
    return PlayApplet(source, {.width = 20, .height = 10, .colour = 0x000000});
  }
};

TEST_F(LayersApplet, StackHideTintReorderAndFree) {
  std::string source =
      "CreateBrush(1, 4, 4, $FF0000)\nCreateBrush(2, 4, 4, $00FF00)\n"
      "EnableLayers()\n"
      "DisplayBrush(1, 0, 0)\nDisplayBrush(2, 2, 2)\n" + Snap("stack.png") +
      "SwapLayers(1, 2)\n" + Snap("swapped.png") +
      "HideLayer(2)\nSetLayerTint(1, $0000FF, 128)\n" + Snap("tinted.png") +
      "ShowLayer(2, 10, 5)\nSetLayerTransparency(2, 128)\nSetLayerName(2, \"red\")\n"
      "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n" + Snap("moved.png") +
      "FreeBrush(1)\nFreeLayers()\nDisableLayers()\n";
  PlayerRun run = Play(source);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "2\n");
  PnmImage stack = ReadPicture("stack.png");
  ASSERT_EQ(stack.width, 20);
  EXPECT_EQ(At(stack, 1, 1), 0xFF0000u);
  EXPECT_EQ(At(stack, 3, 3), 0x00FF00u);  // the later layer on top
  EXPECT_EQ(At(stack, 8, 8), 0x000000u);
  PnmImage swapped = ReadPicture("swapped.png");
  EXPECT_EQ(At(swapped, 3, 3), 0xFF0000u);
  EXPECT_EQ(At(swapped, 5, 5), 0x00FF00u);
  PnmImage tinted = ReadPicture("tinted.png");
  EXPECT_EQ(At(tinted, 1, 1), 0x000000u);     // hidden
  EXPECT_EQ(At(tinted, 3, 3), 0x007F7Fu);     // green toward blue by 128/256 (arithmetic shift)
  PnmImage moved = ReadPicture("moved.png");
  EXPECT_EQ(At(moved, 10, 5), 0x7F0000u);     // red over black, half transparent
  EXPECT_EQ(At(moved, 1, 1), 0x000000u);
  // FreeLayers keeps what was shown, the brush gone or not.
  PnmImage end = ReadPicture("dump.png");
  EXPECT_EQ(At(end, 10, 5), 0x7F0000u);
  EXPECT_EQ(At(end, 3, 3), 0x007F7Fu);
}

TEST_F(LayersApplet, MoveQueueAndErrors) {
  std::string source =
      "CreateBrush(1, 2, 2, $FFFFFF)\nEnableLayers()\n"
      "AddMove(1, #BRUSH, 1, 4, 4)\nDoMove(1)\nDoMove(1)\n" + Snap("queued.png") +
      "ClearMove(1)\nDumpLayers()\nClearMove(1)\n";
  PlayerRun run = Play(source);
  EXPECT_NE(run.output.find("LAYER SYSTEM INFO - BGPIC: 1\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Layers: 1\n(1) BRUSH - X: 4 - Y: 4 - Width: 2 - Height: 2\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Could not find move queue 1!"), std::string::npos) << run.output;
  PnmImage queued = ReadPicture("queued.png");
  EXPECT_EQ(At(queued, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(At(queued, 3, 3), 0x000000u);
}

}  // namespace
