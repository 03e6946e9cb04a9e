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

// Drawing into a brush that a layer shows: the layer keeps the picture it
// showed (it gets its own copy before the first drawing), and later
// displays of the brush show the drawing. Masks and alpha channels alike.
TEST_F(LayersApplet, DrawingIntoAShownBrushLeavesItsLayer) {
  struct Case {
    const char* select;
    uint32_t drawn;  // brush 1 shown after the drawing: its top-left pixel
  } cases[] = {{"SelectBrush(1)", 0x00FF00},
               {"SetMaskMode(#MASKINVISIBLE)\nSelectMask(1)", 0x000000},
               {"SetAlphaIntensity(0)\nSelectAlphaChannel(1)", 0x000000}};
  for (const Case& c : cases) {
    std::string source = "CreateBrush(1, 4, 4, $FF0000)\nEnableLayers()\nDisplayBrush(1, 0, 0)\nDisplayBrush(1, 5, 5)\n" +
                         std::string(c.select) + "\nBox(0, 0, 4, 4, $00FF00)\nEndSelect()\n"
                         "HideLayer(1)\nShowLayer(1)\nHideLayer(2)\nShowLayer(2)\nDisplayBrush(1, 11, 0)\n" +
                         Snap("shown.png", "#SNAPDISPLAY");
    PlayerRun run = Play(source);
    ASSERT_EQ(run.status, 0) << c.select << run.output << run.errors;
    PnmImage shown = ReadPicture("shown.png");
    EXPECT_EQ(At(shown, 0, 0), 0xFF0000u) << c.select;
    EXPECT_EQ(At(shown, 5, 5), 0xFF0000u) << c.select;
    EXPECT_EQ(At(shown, 11, 0), c.drawn) << c.select;
    EXPECT_EQ(At(shown, 12, 1), 0xFF0000u) << c.select;  // inside the drawn outline
  }
}

// Objects placed near the ends of the 32-bit range, of size 1 and large, by
// every command that makes or moves a layer, then redrawn over: nothing
// overflows (the player is built with UBSan here), every command succeeds,
// the layers keep the positions given and nothing of them shows.
TEST_F(LayersApplet, ExtremePositionsNeitherOverflowNorShow) {
  std::string source = R"(ExitOnError(False)
function must(what) local e = GetLastError() if e ~= 0 then DebugPrint(what, e) end end
CreateBrush(1, 1, 1, $FF0000)
CreateBrush(2, 3000, 20, $00FF00)
CreateTextObject(1, "Far")
CreateBGPic(2, 16, 16, $FFFFFF)
EnableLayers()
ps = {2147483647, 2147483600, -2147483648, -2147483600, 1073741824, -1073741825}
for i = 0, 5 do
  local p = ps[i]
  for b = 1, 2 do
    DisplayBrush(b, p, p) must("DisplayBrush")
    DisplayBrush(b, p, 0) must("DisplayBrush x")
    DisplayBrush(b, 0, p) must("DisplayBrush y")
    DisplayBrushPart(b, 0, 0, p, p, 1, 1) must("DisplayBrushPart")
    InsertLayer(1, #BRUSH, b, p, -p) must("InsertLayer")
    DisplayBrushFX(b, p, p, #CROSSFADE, 100) must("DisplayBrushFX")
  end
  TextOut(p, p, "Far") must("TextOut")
  DisplayTextObject(1, p, p) must("DisplayTextObject")
  DisplayTextObjectFX(1, p, 0, #REVEALLEFT, 100) must("DisplayTextObjectFX")
  Locate(0, p) Print("Far\nfar\n") must("Print")
  DisplayBGPicPartFX(2, 0, 0, 8, 8, #HSTRIPES, 100, -1, p, p) must("DisplayBGPicPartFX")
  ShowLayer(2, p, -p) must("ShowLayer")
  AddMove(1, #LAYER, 2, 30, 0) AddMove(1, #LAYER, 3, p, p)
  DoMove(1) must("DoMove") ClearMove(1)
  MoveLayer(2, 30, 0, p, 0, 100000000) must("MoveLayer")
  DisplayBrush(1, 0, 0) HideLayer(1) ShowLayer(1) must("redraw")
  SaveSnapshot(")" + dir.File("far.png") + R"(", #SNAPDISPLAY, #IMGFMT_PNG) must("SaveSnapshot")
  FreeLayers()
end
DisplayBrush(2, 2147483647, -2147483648)
TextOut(-2147483648, 2147483647, "Far")
DumpLayers()
)";
  PlayerRun run = PlayApplet(source, {.width = 32, .height = 16, .colour = 0x000040});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output.substr(run.output.find("Layers:")),
            "Layers: 2\n(1) BRUSH - X: 2147483647 - Y: -2147483648 - Width: 3000 - Height: 20\n"
            "(2) TEXTOUT - X: -2147483648 - Y: 2147483647 - Width: 24 - Height: 9\n");
  // The last round's picture: the marker of brush 1 at (0, 0) and nothing
  // of the far layers (the one moved in moved out again).
  PnmImage far = ReadPicture("far.png");
  ASSERT_EQ(far.width, 32);
  for (int32_t y = 0; y < 16; y++)
    for (int32_t x = 0; x < 32; x++) ASSERT_EQ(At(far, x, y), x == 0 && y == 0 ? 0xFF0000u : 0x000040u) << x << "," << y;
}

}  // namespace
