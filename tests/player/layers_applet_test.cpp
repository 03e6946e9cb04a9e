// Layers through the real program: applets that stack, hide, tint, fade,
// reorder, move and free layers, with snapshots saved along the way and the
// display dumped at the end, read back by netpbm and checked pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/support/netpbm.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tools/zvpack/applet_writer.h"

namespace {

class LayersApplet : public ::testing::Test {
 protected:
  PlayerRun Play(const std::string& source) {
    AppletWriter w;
    w.DisplaySize(20, 10);
    w.DisplayColor(0x000000);
    w.LineRanges({WholeFileRange(source, "layers.zvs")});
    w.Script(CompileForTest(source, "layers.zvs"));
    WriteFileBytes(dir.File("layers.zva"), w.Build());
    std::vector<std::string> env = {"ZV_DUMP_DISPLAY=" + dir.File("dump.png"), "ZV_VIRTUAL_CLOCK=1",
                                    "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    return RunPlayerProgramUntilSignal({dir.File("layers.zva"), "-DEBUGDEVICE", "1"}, 0, env);
  }
  PnmImage Read(const std::string& name) {
    PnmImage image;
    EXPECT_TRUE(RunShell("pngtopam " + dir.File(name) + " > " + dir.File("back.pnm") + " 2>/dev/null")) << name;
    EXPECT_TRUE(ReadPnm(dir.File("back.pnm"), &image)) << name;
    return image;
  }
  static uint32_t At(const PnmImage& p, int32_t x, int32_t y) { return p.pixels[size_t(y) * p.width + x] & 0xFFFFFF; }
  std::string Snap(const std::string& name) {
    return "SaveSnapshot(\"" + dir.File(name) + "\", #SNAPWINDOW, #IMGFMT_PNG)\n";
  }

  TempDir dir;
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
  PnmImage stack = Read("stack.png");
  ASSERT_EQ(stack.width, 20);
  EXPECT_EQ(At(stack, 1, 1), 0xFF0000u);
  EXPECT_EQ(At(stack, 3, 3), 0x00FF00u);  // the later layer on top
  EXPECT_EQ(At(stack, 8, 8), 0x000000u);
  PnmImage swapped = Read("swapped.png");
  EXPECT_EQ(At(swapped, 3, 3), 0xFF0000u);
  EXPECT_EQ(At(swapped, 5, 5), 0x00FF00u);
  PnmImage tinted = Read("tinted.png");
  EXPECT_EQ(At(tinted, 1, 1), 0x000000u);     // hidden
  EXPECT_EQ(At(tinted, 3, 3), 0x007F7Fu);     // green toward blue by 128/256 (arithmetic shift)
  PnmImage moved = Read("moved.png");
  EXPECT_EQ(At(moved, 10, 5), 0x7F0000u);     // red over black, half transparent
  EXPECT_EQ(At(moved, 1, 1), 0x000000u);
  // FreeLayers keeps what was shown, the brush gone or not.
  PnmImage end = Read("dump.png");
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
  PnmImage queued = Read("queued.png");
  EXPECT_EQ(At(queued, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(At(queued, 3, 3), 0x000000u);
}

}  // namespace
