// The layers library run from scripts on a small display whose pixels the
// test reads back: the compositor against the blend rules, the link rule's
// ownership of copies, the layer commands and their errors, collisions and
// the move queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/draw_style.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "libs/layers/layer_commands.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "tests/libs/support/library_machine.h"
#include "tests/libs/support/memory_display.h"
#include "tests/libs/support/rgb_pixels.h"

namespace {

constexpr uint32_t kBackground = 0x204060;

class LayersCommands : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("graphics");
    OpenLibrary("brush");
    OpenLibrary("bgpic");
    OpenLibrary("layers");
    OpenLibrary("draw");
    zvBitmap* other = AllocScreenBitmap(16, 8);
    FillRectRGB(other, 0, 0, 16, 8, 0x000000);
    ASSERT_EQ(AddBGPicRecord(2, 16, 8, nullptr, other, nullptr, -1, nullptr), 0);
    OpenMemoryDisplay(16, 8, kBackground, &window);
  }
  void TearDown() override {
    FreeAllBrushes();
    FreeAllBGPics();
    CloseMemoryDisplay(window);
    LibraryMachine::TearDown();
  }

  // A brush of width x height in one colour.
  static void MakeBrush(int32_t id, int32_t width, int32_t height, uint32_t colour) {
    zvBitmap* bm = AllocScreenBitmap(width, height);
    ASSERT_NE(bm, nullptr);
    FillRectRGB(bm, 0, 0, width, height, colour);
    ASSERT_EQ(AddBrushRecord(id, width, height, nullptr, bm, -1, nullptr, nullptr), 0);
  }
  // Gives the brush a mask from rows of '#' (set) and '.' (clear).
  static void GiveMask(int32_t id, const std::vector<std::string>& rows) {
    zvBrush* b = FindBrush(id);
    b->mask = AllocMaskPlane(b->bitmap, b->width, b->height, 1);
    for (int32_t y = 0; y < b->height; y++)
      for (int32_t x = 0; x < b->width; x++) SetMaskBit(b->mask->Planes[0] + y * b->mask->BytesPerRow, x, rows[y][x] == '#');
  }
  uint32_t Shown(int32_t x, int32_t y) const { return PixelOf(window, x, y); }
  static zvLayer* Layer(int32_t n) { return FindLayer(CurrentTarget, n); }

  // The colour rules: toward a target by v + ((t - v) * a >> 8) per channel.
  static uint32_t Toward(uint32_t v, uint32_t t, int32_t a) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      int32_t c = int32_t(v >> shift & 0xFF), d = int32_t(t >> shift & 0xFF);
      out |= uint32_t(c + ((d - c) * a >> 8)) << shift;
    }
    return out;
  }

  zvBitmap* window = nullptr;
};

TEST_F(LayersCommands, RedrawFollowsTheBlendRules) {
  // A layer of colour C over the background, tinted with level L toward T,
  // then shown with transparency X: tint first, then the mix with what lies
  // below.
  struct Case {
    uint32_t colour;
    uint32_t tintColour;
    int32_t tintLevel;
    int32_t transparency;
  } cases[] = {
      {0xC08040, 0, 0, 0},          {0xC08040, 0x00FF00, 128, 0}, {0xC08040, 0xFFFFFF, 255, 0},
      {0xC08040, 0, 0, 128},        {0xC08040, 0, 0, 255},        {0x10F0A0, 0x800000, 64, 200},
      {0xFF0000, 0x0000FF, 1, 1},
  };
  for (const Case& c : cases) {
    MakeBrush(1, 4, 2, c.colour);
    ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 3, 2)\n"
                        "SetLayerTint(1, " + std::to_string(c.tintColour) + ", " + std::to_string(c.tintLevel) +
                        ")\nSetLayerTransparency(1, " + std::to_string(c.transparency) + ")"),
              0);
    uint32_t layer = c.tintLevel != 0 ? Toward(c.colour, c.tintColour, c.tintLevel) : c.colour;
    uint32_t expected = Toward(layer, kBackground, c.transparency);
    EXPECT_EQ(Shown(3, 2), expected) << std::hex << c.colour << " " << c.tintLevel << " " << c.transparency;
    EXPECT_EQ(Shown(6, 3), expected);
    EXPECT_EQ(Shown(7, 3), kBackground);
    EXPECT_EQ(Shown(3, 1), kBackground);
    ASSERT_EQ(RunScript("RemoveLayer(1)\nFreeBrush(1)"), 0);
    EXPECT_EQ(Shown(3, 2), kBackground);
  }
}

TEST_F(LayersCommands, TintChangesAndMaskedTranslucentLayers) {
  MakeBrush(1, 3, 1, 0x804020);
  GiveMask(1, {"#.#"});
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 0, 0)\nSetLayerTint(1, $FFFFFF, 128)"), 0);
  EXPECT_EQ(Shown(0, 0), Toward(0x804020, 0xFFFFFF, 128));
  // A new tint is computed afresh, not taken from the cached copy.
  ASSERT_EQ(RunScript("SetLayerTint(1, $000000, 64)"), 0);
  EXPECT_EQ(Shown(0, 0), Toward(0x804020, 0x000000, 64));
  ASSERT_EQ(RunScript("SetLayerTint(1, 0, 0)\nSetLayerTransparency(1, \"50%\")"), 0);
  EXPECT_EQ(Shown(0, 0), Toward(0x804020, kBackground, 127));
  EXPECT_EQ(Shown(1, 0), kBackground);  // masked out, translucent or not
  EXPECT_EQ(Shown(2, 0), Toward(0x804020, kBackground, 127));
}

TEST_F(LayersCommands, RedrawRejectsBadRectangles) {
  struct Case {
    int32_t x, y, width, height;
    const char* message;
  } cases[] = {
      {0, 0, 0, 5, "ERROR! REDRAW CALLED WITH WIDTH/HEIGHT <= 0\n"},
      {0, 0, 5, -1, "ERROR! REDRAW CALLED WITH WIDTH/HEIGHT <= 0\n"},
      {-1, 0, 5, 5, "ERROR! REDRAW CALLED WITH NEGATIVE X/Y COORDINATES\n"},
      {0, -3, 5, 5, "ERROR! REDRAW CALLED WITH NEGATIVE X/Y COORDINATES\n"},
      {20, 0, 5, 5, ""},  // beyond the picture: cut to nothing, no message
  };
  for (const Case& c : cases) {
    uint64_t before = RedrawRectCount;
    testing::internal::CaptureStdout();
    RedrawRect(CurrentTarget, c.x, c.y, c.width, c.height, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(RedrawRectCount, before);
  }
}

TEST_F(LayersCommands, StackHideShowSwapAndInsert) {
  MakeBrush(1, 4, 4, 0xFF0000);
  MakeBrush(2, 4, 4, 0x00FF00);
  MakeBrush(3, 2, 2, 0x0000FF);
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 0, 0)\nDisplayBrush(2, 2, 2)"), 0);
  EXPECT_EQ(Shown(3, 3), 0x00FF00u);  // the later layer on top
  EXPECT_EQ(Shown(1, 1), 0xFF0000u);
  ASSERT_EQ(RunScript("SwapLayers(1, 2)"), 0);
  EXPECT_EQ(Shown(3, 3), 0xFF0000u);
  EXPECT_EQ(Layer(1)->id, 2);
  ASSERT_EQ(RunScript("HideLayer(2)"), 0);
  EXPECT_EQ(Shown(1, 1), kBackground);
  EXPECT_EQ(Shown(3, 3), 0x00FF00u);
  // Shown again elsewhere: the area it left is redrawn.
  ASSERT_EQ(RunScript("ShowLayer(2, 10, 4)"), 0);
  EXPECT_EQ(Shown(1, 1), kBackground);
  EXPECT_EQ(Shown(10, 4), 0xFF0000u);
  EXPECT_EQ(Shown(3, 3), 0x00FF00u);
  // Inserted at the bottom: under the others.
  ASSERT_EQ(RunScript("InsertLayer(1, #BRUSH, 3, 2, 2)"), 0);
  EXPECT_EQ(Layer(1)->id, 3);
  EXPECT_EQ(Shown(2, 2), 0x00FF00u);
  ASSERT_EQ(RunScript("InsertLayer(99, #BRUSH, 3, 2, 2)"), 0);
  EXPECT_EQ(Layer(4)->id, 3);
  EXPECT_EQ(Shown(2, 2), 0x0000FFu);
  ASSERT_EQ(RunScript("InsertLayer(2, #BRUSH, 3, 14, 0, 1)"), 0);
  EXPECT_EQ(Layer(2)->hidden, 1);
  EXPECT_EQ(CurrentTarget->layers.count, 5);
  // Undo takes back the most recent layer of the brush, then the next one.
  ASSERT_EQ(RunScript("Undo(#BRUSH, 3)"), 0);
  EXPECT_EQ(Shown(2, 2), 0x00FF00u);
  // The second most recent of brush 3 is now the bottom one, under the hidden one.
  ASSERT_EQ(RunScript("Undo(#BRUSH, 3, 2)"), 0);
  EXPECT_EQ(CurrentTarget->layers.count, 3);
  EXPECT_EQ(Layer(1)->id, 3);
  EXPECT_EQ(Layer(1)->hidden, 1);
  EXPECT_EQ(Layer(2)->id, 2);
  ASSERT_EQ(RunScript("Undo(#BRUSH, 9)"), 0);  // nothing of that object: no error
  EXPECT_EQ(CurrentTarget->layers.count, 3);
}

TEST_F(LayersCommands, NamesAndReferences) {
  MakeBrush(1, 2, 2, 0xFF0000);
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 0, 0)\nDisplayBrush(1, 4, 0)\nSetLayerName(1, \"Ship\")"), 0);
  EXPECT_EQ(RunScript("SetLayerName(2, \"SHIP\")"), 1160);
  EXPECT_EQ(Layer(2)->name, nullptr);
  ASSERT_EQ(RunScript("HideLayer(\"ship\")"), 0);
  EXPECT_EQ(Layer(1)->hidden, 1);
  ExpectCases({
      {"GetAttribute(#LAYER, \"SHIP\", #ATTRLAYERID)", ZNum(1)},
      {"GetAttribute(#LAYER, 2, #ATTRXPOS)", ZNum(4)},
      {"GetAttribute(#LAYER, 2, #ATTRWIDTH)", ZNum(2)},
      {"GetAttribute(#LAYER, 1, #ATTRVISIBLE)", ZNum(0)},
      {"GetAttribute(#LAYER, 2, #ATTRVISIBLE)", ZNum(1)},
      {"GetAttribute(#LAYER, 2, #ATTRTYPE)", ZNum(3)},
  });
  ExpectErrors({{"GetAttribute(#LAYER, 3, #ATTRXPOS)", 1081},
                {"GetAttribute(#LAYER, 1, #ATTRCURFRAME)", 1154},
                {"GetAttribute(#LAYER, 1, #ATTRPITCH)", 1080}});
  ASSERT_EQ(RunScript("SetLayerName(1, \"\")\nSetLayerName(2, \"ship\")"), 0);
  EXPECT_EQ(Layer(1)->name, nullptr);
  ASSERT_EQ(RunScript("RemoveLayer(\"Ship\")"), 0);
  EXPECT_EQ(CurrentTarget->layers.count, 1);
  EXPECT_EQ(RunScript("HideLayer(\"nobody\")"), 1081);
  EXPECT_EQ(RunScript("HideLayer({})"), 1182);
}

TEST_F(LayersCommands, Refusals) {
  MakeBrush(1, 2, 2, 0xFF0000);
  ExpectErrors({
      {"HideLayer(1)", 1078},
      {"DoMove(1)", 1078},
      {"FreeLayers()", 1078},
      {"Collision(#LAYER, 1, 2)", 1078},
  });
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 0, 0)"), 0);
  ExpectErrors({
      {"HideLayer(0)", 1081},
      {"HideLayer(2)", 1081},
      {"SwapLayers(1, 1)", 1055},
      {"SwapLayers(1, 2)", 1081},
      {"SetLayerTransparency(1, 256)", 1055},
      {"SetLayerTint(1, 0, 256)", 1055},
      {"InsertLayer(0, #BRUSH, 1, 0, 0)", 1081},
      {"InsertLayer(1, #BRUSH, 9, 0, 0)", 1173},
      {"InsertLayer(1, 14, 1, 0, 0)", 1055},
      {"NextFrame(1)", 1154},
      {"ClearMove(7)", 1181},
      {"DoMove(7)", 1181},
      {"AddMove(1, #INSERTBRUSH, 1, 10, 10)", 1182},
      {"Collision(#SPRITE, 1, 2)", 1219},
      {"Collision(99, 1, 2)", 1055},
      {"Collision(#BRUSH, 1, 0, 0, 9, 0, 0)", 1173},
  });
  ASSERT_EQ(RunScript("SetLayerTransparency(1, -1)"), 0);
  EXPECT_EQ(Layer(1)->transparency, 0);
  ASSERT_EQ(RunScript("SelectBrush(1)"), 0);
  EXPECT_EQ(RunScript("HideLayer(1)"), 1082);
  EXPECT_EQ(RunScript("DumpLayers()"), 1082);
  ASSERT_EQ(RunScript("EndSelect()\nSelectMask(1)"), 0);
  EXPECT_EQ(RunScript("HideLayer(1)"), 1146);
  ASSERT_EQ(RunScript("EndSelect()\nSelectBGPic(2)"), 0);
  EXPECT_EQ(RunScript("EnableLayers()"), 1162);
  EXPECT_EQ(RunScript("DisableLayers()"), 1162);
}

TEST_F(LayersCommands, LinkedLayersKeepTheirPictureWhenTheBrushGoes) {
  MakeBrush(1, 2, 2, 0xFF0000);
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 0, 0)\nDisplayBrushPart(1, 1, 0, 5, 0, 1, 2)\n"
                      "DisplayBrush(1, 8, 0)"),
            0);
  zvBitmap* original = FindBrush(1)->bitmap;
  EXPECT_EQ(Layer(1)->ownsCopies, 0);
  ASSERT_EQ(RunScript("FreeBrush(1)"), 0);
  // One set of copies: the first layer owns it, the others borrow it.
  ASSERT_EQ(Layer(1)->ownsCopies, 1);
  EXPECT_NE(Layer(1)->ownBitmap, original);
  EXPECT_EQ(Layer(1)->borrowedBitmap, 0);
  for (int n : {2, 3}) {
    EXPECT_EQ(Layer(n)->ownsCopies, 1);
    EXPECT_EQ(Layer(n)->ownBitmap, Layer(1)->ownBitmap);
    EXPECT_EQ(Layer(n)->borrowedBitmap, 1);
  }
  // A redraw still shows the brush as it was, the part from its source offset.
  ASSERT_EQ(RunScript("HideLayer(3)\nShowLayer(3, 12, 4)\nShowLayer(2, 5, 4)"), 0);
  EXPECT_EQ(Shown(12, 4), 0xFF0000u);
  EXPECT_EQ(Shown(5, 5), 0xFF0000u);
  EXPECT_EQ(Shown(6, 5), kBackground);
  // The owner goes: the copies are handed over to the next borrower.
  zvBitmap* shared = Layer(1)->ownBitmap;
  ASSERT_EQ(RunScript("RemoveLayer(1)"), 0);
  EXPECT_EQ(Layer(1)->ownBitmap, shared);
  EXPECT_EQ(Layer(1)->borrowedBitmap, 0);
  EXPECT_EQ(Layer(2)->borrowedBitmap, 1);
  ASSERT_EQ(RunScript("RemoveLayer(1)\nShowLayer(1, 0, 0)"), 0);
  EXPECT_EQ(Layer(1)->borrowedBitmap, 0);
  EXPECT_EQ(Shown(0, 0), 0xFF0000u);
  // A new brush of the number does not change the detached layer.
  MakeBrush(1, 2, 2, 0x00FF00);
  ASSERT_EQ(RunScript("ShowLayer(1, 1, 1)"), 0);
  EXPECT_EQ(Shown(1, 1), 0xFF0000u);
}

TEST_F(LayersCommands, ScaledBrushDetachesItsLayers) {
  MakeBrush(1, 2, 2, 0x0000FF);
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 0, 0)\nScaleBrush(1, 6, 6)"), 0);
  EXPECT_EQ(Layer(1)->ownsCopies, 1);
  EXPECT_EQ(Layer(1)->copyWidth, 2);
  ASSERT_EQ(RunScript("DisplayBrush(1, 8, 0)"), 0);
  EXPECT_EQ(Layer(2)->ownsCopies, 0);
  EXPECT_EQ(Layer(2)->width, 6);
  ASSERT_EQ(RunScript("FreeBrush(1)"), 0);
  // Two different pictures: each layer owns its own.
  EXPECT_EQ(Layer(2)->borrowedBitmap, 0);
  EXPECT_NE(Layer(1)->ownBitmap, Layer(2)->ownBitmap);
  ASSERT_EQ(RunScript("FreeLayers()"), 0);
  EXPECT_EQ(CurrentTarget->layers.count, 0);
  // The display keeps the picture the layers made.
  EXPECT_EQ(PixelOf(DisplayBackStore, 13, 5), 0x0000FFu);
}

TEST_F(LayersCommands, PictureLayersKeepTheirPartWhenThePictureGoes) {
  FillRectRGB(FindBGPic(2)->bitmap, 1, 1, 1, 1, 0x123456);
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBGPicPart(2, 0, 0, 3, 3, 4, 4)\nDisplayBGPicPart(2, 1, 1, 2, 2, 10, 4)"), 0);
  EXPECT_EQ(Shown(5, 5), 0x123456u);
  EXPECT_EQ(Shown(10, 4), 0x123456u);
  ASSERT_EQ(RunScript("FreeBGPic(2)"), 0);
  EXPECT_EQ(FindBGPic(2), nullptr);
  EXPECT_EQ(Layer(1)->ownsCopies, 1);
  EXPECT_EQ(Layer(2)->borrowedBitmap, 1);
  ASSERT_EQ(RunScript("ShowLayer(1, 0, 0)\nShowLayer(2, 12, 6)"), 0);
  EXPECT_EQ(Shown(1, 1), 0x123456u);
  EXPECT_EQ(Shown(12, 6), 0x123456u);
  EXPECT_EQ(Shown(13, 6), 0x000000u);
  // The displayed picture freed lives on under another number; its own
  // part layers are detached as well.
  ASSERT_EQ(RunScript("DisplayBGPicPart(1, 0, 0, 2, 2, 14, 0)\nFreeBGPic(1)\nShowLayer(3, 14, 6)"), 0);
  EXPECT_EQ(Layer(3)->ownsCopies, 1);
  EXPECT_EQ(Shown(14, 6), kBackground);
}

TEST_F(LayersCommands, ReadPixelOnASelectedPictureSeesItsLayers) {
  struct StyleReset {
    ~StyleReset() { ResetDrawStyle(); }
  } reset;
  FillRectRGB(FindBGPic(2)->bitmap, 0, 0, 16, 8, 0x0000FF);
  ASSERT_EQ(RunScript("EnableLayers()\nSelectBGPic(2)\nSetFillStyle(#FILLCOLOR)\nBox(4, 2, 4, 4, #RED)\n"
                      "a = ReadPixel(5, 3)\nb = ReadPixel(1, 1)\nHideLayer(1)\nc = ReadPixel(5, 3)\nEndSelect()"),
            0);
  EXPECT_EQ(GlobalBytes("a"), ZNum(0xFF0000));
  EXPECT_EQ(GlobalBytes("b"), ZNum(0x0000FF));
  EXPECT_EQ(GlobalBytes("c"), ZNum(0x0000FF));
  // The display is left alone.
  EXPECT_EQ(Shown(5, 3), kBackground);
}

TEST_F(LayersCommands, DisplayedPicturePartWithLayersShowsItsRectangleAgain) {
  // The displayed picture's own part, with its layers, is composed again and
  // shown in its place: no layer is added and the destination stays as it
  // was.
  MakeBrush(1, 2, 2, 0xFF0000);
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 2, 1)"), 0);
  FillRectRGB(window, 0, 0, 16, 8, 0x00FF00);
  ASSERT_EQ(RunScript("DisplayBGPicPart(-1, 1, 0, 4, 4, 10, 4, 1)"), 0);
  EXPECT_EQ(CurrentTarget->layers.count, 1);
  EXPECT_EQ(Shown(2, 1), 0xFF0000u);
  EXPECT_EQ(Shown(1, 0), kBackground);
  EXPECT_EQ(Shown(4, 3), kBackground);
  EXPECT_EQ(Shown(0, 0), 0x00FF00u);
  EXPECT_EQ(Shown(5, 0), 0x00FF00u);
  EXPECT_EQ(Shown(11, 5), 0x00FF00u);
  // Another picture's part still becomes a layer.
  ASSERT_EQ(RunScript("SelectBGPic(2)\nDisplayBrush(1, 0, 0)\nEndSelect()\n"
                      "DisplayBGPicPart(2, 0, 0, 3, 3, 12, 4, 1)"),
            0);
  EXPECT_EQ(CurrentTarget->layers.count, 2);
}

TEST_F(LayersCommands, FreeLayersOfAHiddenPictureLeavesTheDisplay) {
  MakeBrush(1, 2, 2, 0x0000FF);
  ASSERT_EQ(RunScript("EnableLayers()\nSelectBGPic(2)\nDisplayBrush(1, 0, 0)\nFreeLayers()\nEndSelect()"), 0);
  EXPECT_EQ(FindBGPic(2)->layers.count, 0);
  EXPECT_EQ(PixelOf(DisplayBackStore, 0, 0), kBackground);
}

TEST_F(LayersCommands, SelectedPictureChangesOnlyTheRecords) {
  MakeBrush(1, 2, 2, 0x0000FF);
  ASSERT_EQ(RunScript("EnableLayers()\nSelectBGPic(1)\nDisplayBrush(1, 0, 0)"), 0);
  EXPECT_EQ(Layer(1)->pending, 1);
  EXPECT_EQ(Shown(0, 0), kBackground);  // nothing drawn yet
  ASSERT_EQ(RunScript("ShowLayer(1, 5, 5)"), 0);
  EXPECT_EQ(Layer(1)->pending, 0);
  EXPECT_EQ(Layer(1)->x, 0);  // the position does not change
  ASSERT_EQ(RunScript("EndSelect()\nDisplayBGPic(1)"), 0);
  EXPECT_EQ(Shown(0, 0), 0x0000FFu);
}

TEST_F(LayersCommands, CollisionTables) {
  struct Case {
    const char* call;
    int32_t hit;
  } boxes[] = {
      {"14, 0, 0, 10, 10, 10, 0, 10, 10", 0}, {"14, 0, 0, 10, 10, 9, 0, 10, 10", 1},
      {"14, 0, 0, 10, 10, 0, 10, 10, 10", 0}, {"14, 5, 5, 1, 1, 0, 0, 10, 10", 1},
      {"14, 0, 0, 10, 10, -10, -10, 10, 10", 0}, {"14, 0, 0, 10, 10, -9, -9, 10, 10", 1},
  };
  for (const Case& c : boxes) ExpectValue(std::string("Collision(") + c.call + ")", ZNum(c.hit));
  // Brushes: 4 x 2 with only the left column solid, and plain 2 x 2.
  MakeBrush(1, 4, 2, 0xFF0000);
  GiveMask(1, {"#...", "#..."});
  MakeBrush(2, 2, 2, 0x00FF00);
  Case brushes[] = {
      {"#BRUSH, 1, 0, 0, 2, 1, 0", 0},  // over the clear columns only
      {"#BRUSH, 1, 0, 0, 2, 0, 1", 1},  // the corner pixel is solid
      {"#BRUSH, 1, 0, 0, 2, -1, 0", 1},
      {"#BRUSH, 1, 0, 0, 2, 4, 0", 0},  // apart
      {"#BRUSH, 2, 0, 0, 2, 1, 1", 1},  // no shapes: the boxes decide
  };
  for (const Case& c : brushes) ExpectValue(std::string("Collision(") + c.call + ")", ZNum(c.hit));
  // Layers: a part from column 1 of brush 1 shows no solid pixel, so it
  // collides with nothing; the whole brush does.
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrushPart(1, 1, 0, 0, 0, 3, 2)\nDisplayBrush(2, 0, 0)\n"
                      "DisplayBrush(1, 1, 0)"),
            0);
  ExpectValue("Collision(#LAYER, 1, 2)", ZNum(0));
  ExpectValue("Collision(#LAYER, 3, 2)", ZNum(1));
  ExpectValue("Collision(#LAYER, 1, 3)", ZNum(0));
}

TEST_F(LayersCommands, MoveQueuesMergeTheirAreas) {
  MakeBrush(1, 2, 2, 0xFF0000);
  MakeBrush(2, 2, 2, 0x00FF00);
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 0, 0)\nDisplayBrush(2, 1, 0)"), 0);
  // Two overlapping moves: one merged rectangle, one redraw.
  ASSERT_EQ(RunScript("AddMove(1, #BRUSH, 1, 0, 4)\nAddMove(1, #BRUSH, 2, 1, 4)"), 0);
  uint64_t before = RedrawRectCount;
  ASSERT_EQ(RunScript("DoMove(1)"), 0);
  EXPECT_EQ(RedrawRectCount - before, 1u);
  EXPECT_EQ(Shown(0, 0), kBackground);
  EXPECT_EQ(Shown(0, 4), 0xFF0000u);
  EXPECT_EQ(Shown(2, 5), 0x00FF00u);
  // Far apart: two redraws.
  ASSERT_EQ(RunScript("ShowLayer(1, 12, 0)\nAddMove(2, #LAYER, 1, 12, 2)\nAddMove(2, #HIDELAYER, 2)"), 0);
  before = RedrawRectCount;
  ASSERT_EQ(RunScript("DoMove(2)"), 0);
  EXPECT_EQ(RedrawRectCount - before, 2u);
  EXPECT_EQ(Shown(12, 0), kBackground);
  EXPECT_EQ(Shown(12, 2), 0xFF0000u);
  EXPECT_EQ(Shown(2, 5), kBackground);
  // A brush without a layer gets one; a second run moves that one.
  MakeBrush(3, 1, 1, 0x0000FF);
  ASSERT_EQ(RunScript("AddMove(3, #BRUSH, 3, 10, 6)\nDoMove(3)"), 0);
  EXPECT_EQ(CurrentTarget->layers.count, 3);
  EXPECT_EQ(Shown(10, 6), 0x0000FFu);
  ASSERT_EQ(RunScript("ClearMove(3)\nAddMove(3, #BRUSH, 3, 11, 6)\nDoMove(3)"), 0);
  EXPECT_EQ(CurrentTarget->layers.count, 3);
  EXPECT_EQ(Shown(10, 6), kBackground);
  EXPECT_EQ(Shown(11, 6), 0x0000FFu);
  // A HIDEBRUSH that finds no layer fails after the other entries ran.
  ASSERT_EQ(RunScript("AddMove(4, #LAYER, 3, 5, 6)\nAddMove(4, #HIDEBRUSH, 9)"), 0);
  EXPECT_EQ(RunScript("DoMove(4)"), 1055);
  EXPECT_EQ(Layer(3)->x, 5);
  // Removal and insertion by queue.
  ASSERT_EQ(RunScript("AddMove(5, #REMOVELAYER, 1)\nAddMove(5, #INSERTBRUSH, 2, 14, 0, 1)\nDoMove(5)"), 0);
  EXPECT_EQ(Layer(1)->id, 2);
  EXPECT_EQ(Layer(1)->x, 14);
  EXPECT_EQ(Shown(14, 0), 0x00FF00u);
  EXPECT_EQ(Shown(12, 2), kBackground);
}

TEST_F(LayersCommands, MoveQueueHasALimit) {
  std::string script = "for i = 1, 512 do AddMove(1, #HIDELAYER, 1) end";
  ASSERT_EQ(RunScript(script), 0);
  EXPECT_EQ(RunScript("AddMove(1, #HIDELAYER, 1)"), 1066);
}

TEST_F(LayersCommands, DrawnShapesAreLayersThatOwnTheirPicture) {
  ASSERT_EQ(RunScript("EnableLayers()\nSetFillStyle(#FILLCOLOR)\nBox(2, 2, 3, 3, $FFFF00)\nBox(10, 2, 2, 2, $00FFFF)"), 0);
  ASSERT_EQ(CurrentTarget->layers.count, 2);
  EXPECT_EQ(Layer(1)->kind, OBJ_BOX);
  EXPECT_NE(Layer(1)->ownBitmap, nullptr);
  EXPECT_EQ(Shown(3, 3), 0xFFFF00u);
  ASSERT_EQ(RunScript("ShowLayer(1, 5, 5)"), 0);
  EXPECT_EQ(Shown(3, 3), kBackground);
  EXPECT_EQ(Shown(6, 6), 0xFFFF00u);
  ASSERT_EQ(RunScript("Undo(#BOX)"), 0);  // the last box
  EXPECT_EQ(Shown(10, 2), kBackground);
  EXPECT_EQ(CurrentTarget->layers.count, 1);
  // Cls takes every layer of the target away.
  ASSERT_EQ(RunScript("Cls()"), 0);
  EXPECT_EQ(CurrentTarget->layers.count, 0);
  // Into a selected brush no layer is made, whatever the layers flag says.
  MakeBrush(1, 4, 4, 0);
  ASSERT_EQ(RunScript("SelectBrush(1)\nBox(0, 0, 2, 2, $FF00FF)\nEndSelect()"), 0);
  EXPECT_EQ(CurrentTarget->layers.count, 0);
  EXPECT_EQ(PixelOf(FindBrush(1)->bitmap, 1, 1), 0xFF00FFu);
}

TEST_F(LayersCommands, ConvertALayerToABrush) {
  MakeBrush(1, 3, 2, 0x00FF00);
  GiveMask(1, {"#.#", "..."});
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrushPart(1, 1, 0, 4, 4, 2, 2)\nSetLayerName(1, \"part\")\n"
                      "ConvertToBrush(#LAYER, \"part\", 5)\nFreeBrush(1)\nConvertToBrush(#LAYER, 1, 6)"),
            0);
  for (int32_t id : {5, 6}) {
    const zvBrush* b = FindBrush(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 3);  // the whole brush the part shows
    EXPECT_EQ(b->keyColor, ZV_KEY_LAYER_MASK);
    ASSERT_NE(b->mask, nullptr);
    EXPECT_TRUE(MaskBit(b->mask->Planes[0], 2));
    EXPECT_FALSE(MaskBit(b->mask->Planes[0], 1));
    EXPECT_EQ(PixelOf(b->bitmap, 0, 0), 0x00FF00u);
  }
  EXPECT_EQ(RunScript("ConvertToBrush(#LAYER, 2, 7)"), 1081);
}

TEST_F(LayersCommands, TextObjectLayersKeepTheirPictureWhenTheObjectGoes) {
  OpenLibrary("text");
  ASSERT_EQ(RunScript("SetFontColor($FFFFFF)\nCreateTextObject(1, \"MM\")\nEnableLayers()\n"
                      "DisplayTextObject(1, 0, 0)\nDisplayTextObject(1, 0, 0)"),
            0);
  ASSERT_EQ(CurrentTarget->layers.count, 2);
  EXPECT_EQ(Layer(1)->kind, OBJ_TEXTOBJECT);
  // Some pixel of the text is lit on the display.
  auto lit = [&] {
    int n = 0;
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 16; x++) n += Shown(x, y) != kBackground;
    return n;
  };
  int before = lit();
  EXPECT_GT(before, 0);
  ASSERT_EQ(RunScript("FreeTextObject(1)"), 0);
  EXPECT_EQ(Layer(1)->ownsCopies, 1);
  EXPECT_EQ(Layer(2)->borrowedBitmap, 1);
  ASSERT_EQ(RunScript("HideLayer(2)\nHideLayer(1)\nShowLayer(1)"), 0);
  EXPECT_EQ(lit(), before);
  ASSERT_EQ(RunScript("RemoveLayer(1)\nShowLayer(1)"), 0);
  EXPECT_EQ(lit(), before);
}

TEST_F(LayersCommands, DumpLayersListsTheStack) {
  MakeBrush(1, 3, 2, 0xFF0000);
  ASSERT_EQ(RunScript("EnableLayers()\nDisplayBrush(1, 1, 2)\nDisplayBrushPart(1, 1, 0, 5, 6, 2, 2)"), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(RunScript("DumpLayers()"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "LAYER SYSTEM INFO - BGPIC: 1\nsizeof(zvLayer): 116\nLayers: 2\n(1) BRUSH - X: 1 - Y: 2 - Width: 3 - Height: 2\n"
                     "(2) BRUSHPART - X: 5 - Y: 6 - Width: 2 - Height: 2\n");
}

}  // namespace
