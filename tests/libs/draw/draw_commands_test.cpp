// The draw commands run from scripts into the display's back store and
// into selected brushes, masks and alpha channels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "gfx/alpha.h"
#include "gfx/colour.h"
#include "gfx/draw_style.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "tests/gfx/support/reference_line.h"
#include "tests/libs/support/library_machine.h"

namespace {

PixelSet PixelsOf(const zvBitmap* bm, uint32_t colour) {
  PixelSet out;
  for (int32_t y = 0; y < bm->Height; y++)
    for (int32_t x = 0; x < bm->Width; x++)
      if (ReadPixelColor(bm, x, y, 0) == colour) out.insert({x, y});
  return out;
}

class DrawCommands : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("graphics");
    OpenLibrary("draw");
    OpenLibrary("brush");
    OpenLibrary("bgpic");
    zvBitmap* pic = AllocScreenBitmap(40, 30);
    FillRectRGB(pic, 0, 0, 40, 30, 0x102030);
    ASSERT_EQ(AddBGPicRecord(1, 40, 30, nullptr, pic, nullptr, -1, nullptr), 0);
    ASSERT_EQ(AddBrushRecord(1, 24, 16, nullptr, AllocScreenBitmap(24, 16), -1, nullptr, nullptr), 0);
    DisplayBackStore = AllocScreenBitmap(40, 30);
    BlitBitmap(pic, 0, 0, DisplayBackStore, 0, 0, 40, 30);
    SetDisplayTarget(1);
    savedMode = MaskMode;
    savedIntensity = AlphaIntensity;
    ResetDrawStyle();
  }
  void TearDown() override {
    MaskMode = savedMode;
    AlphaIntensity = savedIntensity;
    LeaveSelect();
    FreeAllBrushes();
    FreeAllBGPics();
    DisposeBitmap(DisplayBackStore);
    DisplayBackStore = nullptr;
    ResetDrawTarget();
    ResetDrawStyle();
    LibraryMachine::TearDown();
  }
  zvBitmap* BrushBitmap() { return FindBrush(1)->bitmap; }
  int32_t savedMode = 0, savedIntensity = 0;
};

TEST_F(DrawCommands, BadArgumentsAndTheirCodes) {
  ExpectErrors({
      {"Circle(5, 5, 0)", 1055},
      {"Circle(5, 5, -3)", 1055},
      {"Ellipse(5, 5, 4, 0)", 1055},
      {"Arc(5, 5, 4, 4, -1, 90)", 1055},
      {"Arc(5, 5, 0, 4, 0, 90)", 1055},
      {"Box(5, 5, 0, 4)", 1055},
      {"Box(5, 5, 4, -1)", 1055},
      {"Polygon(0, 0, {0, 0}, 1)", 1055},
      {"Polygon(0, 0, {0, 0, 4, 4}, 1001)", 1055},
      {"Polygon(0, 0, {0, 0, \"a\", 4}, 2)", 1188},
      {"ReadPixel(40, 0)", 1167},
      {"ReadPixel(-1, 3)", 1167},
      {"Circle(0, 0, 2000000000)", 1000},
      {"Circle(1, 2)", 1014},
      {"Line(1, 2, 3, 4, 5, 6, 7)", 1192},
  });
  DrawTarget.layersOn = 1;
  ExpectError("Plot(1, 1)", 1270);
  DrawTarget.layersOn = 0;
  // An arc whose ends are equal draws nothing and succeeds.
  EXPECT_EQ(RunScript("Arc(5, 5, 4, 4, 30, 30, #RED)"), 0);
  EXPECT_EQ(PixelsOf(DisplayBackStore, 0xFF0000).size(), 0u);
}

TEST_F(DrawCommands, ThinLinesMatchTheRoundedLine) {
  struct Case {
    int32_t x1, y1, x2, y2;
  } cases[] = {{0, 0, 4, 2}, {4, 2, 0, 0}, {2, 15, 23, 1}, {23, 0, 0, 15}, {5, 0, 7, 15}, {3, 3, 3, 3}, {0, 8, 23, 8}};
  for (const Case& c : cases) {
    char script[160];
    snprintf(script, sizeof script, "SelectBrush(1) Cls(0) Line(%d, %d, %d, %d, $FFFFFF) EndSelect()", c.x1, c.y1,
             c.x2, c.y2);
    ASSERT_EQ(RunScript(script), 0) << script;
    EXPECT_EQ(PixelsOf(BrushBitmap(), 0xFFFFFF), ReferenceLine(c.x1, c.y1, c.x2, c.y2)) << script;
  }
  // Thickness 0 is one pixel wide; a line far outside draws what lies inside.
  ASSERT_EQ(RunScript("SelectBrush(1) Cls(0) Line(0, 0, 23, 15, $FFFFFF, 0) EndSelect()"), 0);
  EXPECT_EQ(PixelsOf(BrushBitmap(), 0xFFFFFF), ReferenceLine(0, 0, 23, 15));
  ASSERT_EQ(RunScript("SelectBrush(1) Cls(0) Line(-2000000000, 3, 2000000000, 5, $FFFFFF) EndSelect()"), 0);
  PixelSet far = PixelsOf(BrushBitmap(), 0xFFFFFF);
  EXPECT_EQ(far.size(), 24u);
  // On the display with layers off, a thin opaque line goes to the back store.
  ASSERT_EQ(RunScript("Line(1, 2, 30, 20, $00FF00)"), 0);
  EXPECT_EQ(PixelsOf(DisplayBackStore, 0x00FF00), ReferenceLine(1, 2, 30, 20));
}

TEST_F(DrawCommands, MaskAndAlphaTargetsFollowTheirSettings) {
  ASSERT_EQ(RunScript("SelectMask(1) Cls() Line(0, 4, 23, 4) EndSelect()"), 0);
  zvBrush* b = FindBrush(1);
  ASSERT_NE(b->mask, nullptr);
  int set = 0;
  for (int32_t x = 0; x < 24; x++) set += MaskBit(b->mask->Planes[0] + 4 * b->mask->BytesPerRow, x);
  EXPECT_EQ(set, 24);  // MASKVISIBLE sets
  ASSERT_EQ(RunScript("SetMaskMode(#MASKINVISIBLE) SelectMask(1) Line(0, 4, 11, 4) Plot(20, 4) EndSelect()"), 0);
  set = 0;
  for (int32_t x = 0; x < 24; x++) set += MaskBit(b->mask->Planes[0] + 4 * b->mask->BytesPerRow, x);
  EXPECT_EQ(set, 11);  // MASKINVISIBLE clears
  ASSERT_EQ(RunScript("SetAlphaIntensity(77) SelectAlphaChannel(1) Cls() Line(2, 9, 9, 9) r = ReadPixel(5, 9) EndSelect()"), 0);
  EXPECT_EQ(GlobalBytes("r"), ZNum(77));
}

TEST_F(DrawCommands, PlainBoxesSetMaskAndAlphaWhateverTheirColour) {
  // A plain box in a selected mask or alpha channel sets its rectangles to
  // the target's value (the inverse of the mask mode, the alpha intensity);
  // the colour's transparency plays no part, and VANILLACOPY leaves the
  // alpha channel alone. Each script starts from a cleared plane.
  const std::string clearMask = "SetMaskMode(#MASKINVISIBLE) SelectMask(1) Cls() ";
  const std::string clearAlpha = "SetAlphaIntensity(50) SelectAlphaChannel(1) Cls() ";
  struct Case {
    std::string script;
    int32_t x, y;
    int32_t value;
  } cases[] = {
      {clearMask + "SetMaskMode(#MASKVISIBLE) SetFillStyle(#FILLCOLOR) Box(2, 2, 6, 6, $80000000)", 3, 3, 1},
      {clearMask + "SetMaskMode(#MASKVISIBLE) SetFillStyle(#FILLCOLOR) Box(2, 2, 6, 6, $FF000000)", 7, 7, 1},
      {clearMask + "SetMaskMode(#MASKVISIBLE) SetFillStyle(#FILLCOLOR) Box(2, 2, 6, 6, $FF000000)", 8, 8, 0},
      {"SetMaskMode(#MASKVISIBLE) SelectMask(1) Cls() SetMaskMode(#MASKINVISIBLE) SetFillStyle(#FILLCOLOR) "
       "Box(2, 2, 6, 6, $80FFFFFF)",
       4, 4, 0},
      // Without a fill only the outline.
      {clearMask + "SetMaskMode(#MASKVISIBLE) Box(2, 2, 6, 6, $FF000000)", 2, 5, 1},
      {clearMask + "SetMaskMode(#MASKVISIBLE) Box(2, 2, 6, 6, $FF000000)", 4, 4, 0},
      // A shadow to the south-east and an edge of 2, both transparent.
      {clearMask + "SetMaskMode(#MASKVISIBLE) SetFillStyle(#FILLCOLOR) SetFormStyle(32, $FF000000, 4, 3) "
                   "Box(2, 2, 6, 6, $FF000000)",
       10, 10, 1},
      {clearMask + "SetMaskMode(#MASKVISIBLE) SetFillStyle(#FILLCOLOR) SetFormStyle(32, $FF000000, 4, 3) "
                   "Box(2, 2, 6, 6, $FF000000)",
       1, 1, 0},
      {clearMask + "SetMaskMode(#MASKVISIBLE) SetFillStyle(#FILLCOLOR) SetFormStyle(64, $FF000000, 2) "
                   "Box(2, 2, 6, 6, $FF000000)",
       0, 0, 1},
      // Cut by the target's edge.
      {clearMask + "SetMaskMode(#MASKVISIBLE) SetFillStyle(#FILLCOLOR) Box(20, 12, 10, 10, $80000000)", 23, 15, 1},
      {clearAlpha + "SetAlphaIntensity(#VANILLACOPY) SetFillStyle(#FILLCOLOR) Box(2, 2, 6, 6, $80FFFFFF)", 3, 3, 50},
      {clearAlpha + "SetAlphaIntensity(200) SetFillStyle(#FILLCOLOR) Box(2, 2, 6, 6, $FF000000)", 3, 3, 200},
      {clearAlpha + "SetAlphaIntensity(200) SetFillStyle(#FILLCOLOR) Box(2, 2, 6, 6, $80000000)", 8, 3, 50},
      {clearAlpha + "SetAlphaIntensity(9) Box(2, 2, 6, 6, $FFFFFFFF)", 7, 4, 9},
      {clearAlpha + "SetAlphaIntensity(9) Box(2, 2, 6, 6, $FFFFFFFF)", 6, 4, 50},
  };
  for (const Case& c : cases) {
    ResetDrawStyle();
    std::string script = c.script + " r = ReadPixel(" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                         ") EndSelect()";
    ASSERT_EQ(RunScript(script), 0) << script;
    EXPECT_EQ(GlobalBytes("r"), ZNum(c.value)) << script;
  }
}

TEST_F(DrawCommands, ThickAntialiasedOutlinesKeepTheirOuterEdge) {
  // An outline 10 wide reaches 5 pixels beyond the shape's box on every
  // side, antialiased or not: the pixel 4 outside its left and right sides
  // is drawn.
  struct Case {
    const char* shape;
    int32_t left, right, row;
  } cases[] = {
      {"Circle(10, 10, 15, $FFFFFF)", 10, 40, 25},
      {"Ellipse(10, 10, 15, 10, $FFFFFF)", 10, 40, 20},
      {"Box(10, 10, 31, 21, $FFFFFF)", 10, 40, 20},
      {"Polygon(10, 10, {0, 0, 30, 0, 30, 20, 0, 20}, 4, $FFFFFF)", 10, 40, 20},
      {"Box(10, 10, 31, 21, $FFFFFF, 30)", 10, 40, 20},
  };
  for (const char* form : {"SetFormStyle(16)", "SetFormStyle(1)"}) {
    for (const Case& c : cases) {
      ResetDrawStyle();
      std::string script = std::string("CreateBrush(2, 60, 50) SelectBrush(2) ") + form +
                           " SetFillStyle(#FILLNONE, 10) " + c.shape + " a = ReadPixel(" +
                           std::to_string(c.left - 4) + ", " + std::to_string(c.row) + ") b = ReadPixel(" +
                           std::to_string(c.right + 4) + ", " + std::to_string(c.row) + ") EndSelect()";
      ASSERT_EQ(RunScript(script), 0) << script;
      for (const char* name : {"a", "b"}) {
        ZvcVal v = GlobalBytes(name);
        ASSERT_EQ(v.tag, VM_TNUMBER) << script;
        EXPECT_GE((uint32_t)v.n >> 16, 0x80u) << script << " " << name;
      }
    }
  }
}

TEST_F(DrawCommands, AnEmptyClipRegionLetsNothingThrough) {
  // A box region given a width of 0 is made, and bounds every drawing to
  // nothing, on the display and in a brush.
  for (const char* target : {"", "SelectBrush(1) "}) {
    ResetDrawStyle();
    std::string script = std::string("CreateClipRegion(3, #BOX, 10, 3, 0, 10) ") + target +
                         "Cls(0) SetClipRegion(3) SetFillStyle(#FILLCOLOR) Box(0, 0, 24, 16, #RED) "
                         "Box(0, 0, 24, 16, #RED, 0, 30) Line(0, 0, 23, 15, #RED) Line(10, 0, 10, 15, #RED, 3) "
                         "Circle(0, 0, 8, #RED) Polygon(0, 0, {0, 0, 20, 3, 5, 15}, 3, #RED) Plot(10, 5, #RED)";
    ASSERT_EQ(RunScript(script), 0) << target;
    const zvBitmap* drawn = *target ? BrushBitmap() : DisplayBackStore;
    EXPECT_EQ(PixelsOf(drawn, 0xFF0000).size(), 0u) << target;
    ExpectError("ReadPixel(10, 5)", 1167);
    LeaveSelect();
    ASSERT_EQ(RunScript("SetClipRegion(0) FreeClipRegion(3)"), 0);
  }
}

TEST_F(DrawCommands, PlotReadPixelAndCls) {
  ExpectValue("ReadPixel(3, 3)", ZNum(0x102030));
  ASSERT_EQ(RunScript("Plot(3, 3, $ABCDEF) r = ReadPixel(3, 3)"), 0);
  EXPECT_EQ(GlobalBytes("r"), ZNum(0xABCDEF));
  // A transparency of 128 mixes the colour into the back store's pixel.
  ASSERT_EQ(RunScript("Plot(4, 3, $80FF0000) r = ReadPixel(4, 3)"), 0);
  EXPECT_EQ(GlobalBytes("r"), ZNum(MixColor(0x102030, 0xFF0000, 127)));
  // Cls on the display shows the background picture again and ignores the colour.
  ASSERT_EQ(RunScript("Cls(#RED) r = ReadPixel(3, 3)"), 0);
  EXPECT_EQ(GlobalBytes("r"), ZNum(0x102030));
  ASSERT_EQ(RunScript("SelectBrush(1) Cls(#RED) r = ReadPixel(23, 15) EndSelect()"), 0);
  EXPECT_EQ(GlobalBytes("r"), ZNum(0xFF0000));
}

TEST_F(DrawCommands, ShapesOnTheDisplay) {
  // A filled circle of radius 6 at (10, 8): its centre takes the colour,
  // the corners of its box keep the background.
  ASSERT_EQ(RunScript("SetFillStyle(#FILLCOLOR) Circle(10, 8, 6, #YELLOW) a = ReadPixel(16, 14) "
                      "b = ReadPixel(10, 8) c = ReadPixel(5, 9)"),
            0);
  EXPECT_EQ(GlobalBytes("a"), ZNum(0xFFFF00));
  EXPECT_EQ(GlobalBytes("b"), ZNum(0x102030));
  EXPECT_EQ(GlobalBytes("c"), ZNum(0x102030));
  // A box with a shadow (SHADOW 32, south-east): the shadow lies 4 right and
  // down in black.
  ASSERT_EQ(RunScript("SetFormStyle(32, 0, 4, 3) Box(2, 20, 6, 4, #WHITE) a = ReadPixel(4, 21) "
                      "b = ReadPixel(10, 26) c = ReadPixel(1, 26)"),
            0);
  EXPECT_EQ(GlobalBytes("a"), ZNum(0xFFFFFF));
  EXPECT_EQ(GlobalBytes("b"), ZNum(0));
  EXPECT_EQ(GlobalBytes("c"), ZNum(0x102030));
  // A shadow set while the fill style is FILLNONE has no effect.
  ASSERT_EQ(RunScript("SetFillStyle(#FILLNONE) Box(20, 2, 6, 4, #WHITE) a = ReadPixel(24, 7)"), 0);
  EXPECT_EQ(GlobalBytes("a"), ZNum(0x102030));
  // A half-transparent polygon blends into the background.
  ASSERT_EQ(RunScript("SetFillStyle(#FILLCOLOR) SetFormStyle(1) "
                      "Polygon(30, 10, {0, 0, 8, 0, 8, 8, 0, 8}, 4, $80FFFFFF) a = ReadPixel(34, 14)"),
            0);
  ZvcVal a = GlobalBytes("a");
  ASSERT_EQ(a.tag, VM_TNUMBER);
  uint32_t c = (uint32_t)a.n;
  EXPECT_GT(c >> 16, 0x10u);
  EXPECT_LT(c >> 16, 0xFFu);
}

TEST_F(DrawCommands, PolygonOptions) {
  struct Case {
    const char* options;
    int32_t code;
    int32_t x, y;
    uint32_t colour;  // at (x, y)
  } cases[] = {
      {"nil", 0, 8, 8, 0x102030},
      {"{scale = {10, 10}}", 0, 8, 8, 0xFF0000},
      {"{scale = {\"250%\", #KEEPASPRAT}}", 0, 8, 8, 0xFF0000},
      {"{scale = {#KEEPASPRAT, #KEEPASPRAT}}", 1055, 0, 0, 0},
      {"{scale = {0, 5}}", 1217, 0, 0, 0},
      // Turned by 45 degrees (3645 modulo 360): a diamond, the square's
      // corner left empty.
      {"{rotate = 3645, scale = {10, 10}}", 0, 8, 8, 0x102030},
      {"{rotate = 45, scale = {10, 10}}", 0, 8, 8, 0x102030},
      {"{rotate = 45, scale = {10, 10}}", 0, 5, 5, 0xFF0000},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunScript("Cls()"), 0);
    std::string script = std::string("SetFillStyle(#FILLCOLOR) Polygon(0, 0, {0, 0, 4, 0, 4, 4, 0, 4}, 4, #RED, ") +
                         c.options + ") r = ReadPixel(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
    EXPECT_EQ(RunScript(script), c.code) << c.options;
    if (c.code == 0) { EXPECT_EQ(GlobalBytes("r"), ZNum(c.colour)) << c.options; }
  }
}

}  // namespace
