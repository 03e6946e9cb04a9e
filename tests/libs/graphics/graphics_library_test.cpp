// The graphics commands run from scripts: colour functions with alpha bits,
// clip regions and their errors (type 14 is the draw library's BOX), GetAttribute
// over the object types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/library_table.h"
#include "gfx/alpha.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "libs/graphics/graphics_commands.h"
#include "objects/clip_region.h"
#include "objects/draw_target.h"
#include "objects/font.h"
#include "player/broker.h"
#include "tests/libs/support/library_machine.h"
#include "tests/player/support/captured_sound.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"

namespace {

class GraphicsLibrary : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("graphics");
    // Display: BGPic 1 of 64 x 48 with a palette; BGPic 2 with a key colour.
    uint32_t* palette = (uint32_t*)calloc(256, sizeof(uint32_t));
    palette[3] = 0xFF8000;
    palette[255] = 0x0000FF;
    ASSERT_EQ(AddBGPicRecord(1, 64, 48, nullptr, AllocScreenBitmap(64, 48), palette, -1, nullptr), 0);
    ASSERT_EQ(AddBGPicRecord(2, 10, 20, nullptr, AllocScreenBitmap(10, 20), nullptr, 0xFF00FF, nullptr), 0);
    zvBitmap* bm = AllocScreenBitmap(8, 6);
    ASSERT_EQ(AddBrushRecord(5, 8, 6, nullptr, bm, 0x00FF00, AllocMaskPlane(bm, 8, 6, 1), nullptr), 0);
    ASSERT_EQ(AddBrushRecord(6, 3, 4, nullptr, AllocScreenBitmap(3, 4), -1, nullptr, AllocChunkyPlane(3, 4, 1)), 0);
    SetDisplayTarget(1);
  }
  void TearDown() override {
    FreeClipRegions();
    FreeAllBrushes();
    FreeAllBGPics();
    ResetDrawTarget();
    LibraryMachine::TearDown();
  }
};

TEST_F(GraphicsLibrary, ColourFunctionsKeepEveryBit) {
  ExpectCases({
      {"RGB(255, 255, 255)", ZNum(16777215)},
      {"RGB(300, 0, 0)", ZNum(19660800)},
      {"RGB(255, 0, 0) | 0", ZNum(0xFF0000)},
      {"RGB(256 * 256, 0, 0)", ZNum(0)},  // 1 << 32 wraps: a signed 32-bit result
      {"RGB(128 * 256, 0, 0)", ZNum(-2147483648.0)},
      {"ARGB(128, $FF0000)", ZNum(2164195328.0)},
      {"ARGB(255, $FFFFFF)", ZNum(4294967295.0)},
      {"Red($80FF8040)", ZNum(0xFF)},
      {"Green($80FF8040)", ZNum(0x80)},
      {"Blue($80FF8040)", ZNum(0x40)},
      {"Red(4294967295)", ZNum(255)},
      {"Blue(-1)", ZNum(255)},
      {"MixRGB(0, $FFFFFF, '50%')", ZNum(0x7E7E7E)},
      {"MixRGB(0, $FFFFFF, 0)", ZNum(0)},
      {"MixRGB($FF000000, $FF000000, 255)", ZNum(0)},  // channels only: alpha is not mixed
      {"GetPen(3)", ZNum(0xFF8000)},
      {"GetPen(300)", ZNum(0x0000FF)},
      {"GetPen(-4)", ZNum(0)},
  });
  ExpectErrors({
      {"MixRGB(0, 1, 256)", 1055},
      {"MixRGB(0, 1, -1)", 1055},
      {"MixRGB(0, 1, '101%')", 1183},
      {"RGB(1, 2)", 1014},
      {"Red(1, 2)", 1192},
  });
}

TEST_F(GraphicsLibrary, GetPenWithoutPaletteIsAllBits) {
  SetDisplayTarget(2);
  ExpectValue("GetPen(0)", ZNum(4294967295.0));
}

TEST_F(GraphicsLibrary, ClipRegionsAndTheirErrors) {
  ASSERT_EQ(RunScript("CreateClipRegion(1, 14, -20, 5, 100, 10)\n"
                      "w = GetAttribute(#CLIPREGION, 1, #ATTRWIDTH)\n"
                      "x = GetAttribute(#CLIPREGION, 1, #ATTRXPOS)\n"
                      "CreateClipRegion(2, 14, #CENTER, #CENTER, 20, 10)\n"
                      "cx = GetAttribute(#CLIPREGION, 2, #ATTRXPOS)\n"
                      "cy = GetAttribute(#CLIPREGION, 2, #ATTRYPOS)\n"
                      "CreateClipRegion(3, #SHAPE, 5, 1, 2)\n"
                      "sw = GetAttribute(#CLIPREGION, 3, #ATTRWIDTH)\n"
                      "sh = GetAttribute(#CLIPREGION, 3, #ATTRHEIGHT)\n"),
            0);
  EXPECT_EQ(Global("w"), ZNum(80));
  EXPECT_EQ(Global("x"), ZNum(0));
  EXPECT_EQ(Global("cx"), ZNum(22));
  EXPECT_EQ(Global("cy"), ZNum(19));
  EXPECT_EQ(Global("sw"), ZNum(8));
  EXPECT_EQ(Global("sh"), ZNum(6));
  ExpectErrors({
      {"CreateClipRegion(9, 14, -100, 0, 100, 10)", 1055},
      {"CreateClipRegion(9, 14, 0, 0, 0, 10)", 1055},
      {"CreateClipRegion(9, 99, 0, 0, 5, 5)", 1055},
      {"CreateClipRegion(9, #SHAPE, 6, 0, 0)", 1171},
      {"CreateClipRegion(9, #SHAPE, 77, 0, 0)", 1173},
      {"CreateClipRegion(9)", 1014},
      {"FreeClipRegion(9)", 1214},
      {"SetClipRegion(9)", 1214},
      {"GetAttribute(#CLIPREGION, 9, #ATTRWIDTH)", 1214},
      {"GetAttribute(#CLIPREGION, 1, #ATTRHASMASK)", 1080},
  });
  // A region that does not fit gives 1224 and leaves the active one.
  ASSERT_EQ(RunScript("CreateClipRegion(4, 14, 0, 0, 65, 10)\nSetClipRegion(2)"), 0);
  EXPECT_EQ(RunScript("SetClipRegion(4)"), 1224);
  EXPECT_EQ(CurrentTarget->clipRegion, FindClipRegion(2));
  ASSERT_EQ(RunScript("SetClipRegion(0)\nSetClipRegion(0)"), 0);
  EXPECT_EQ(CurrentTarget->clipRegion, nullptr);
}

TEST_F(GraphicsLibrary, ClipRegionSizesBelowOneAreEmptyRegions) {
  // Only a box that ends left of or above the target is refused; any other
  // size below 1 makes an empty region at its place.
  struct Case {
    const char* args;
    int32_t code, x, y, width, height;
  } cases[] = {
      {"10, 300, 0, 10", 0, 10, 300, 0, 10},
      {"10, 10, 5, -3", 0, 10, 10, 5, 0},
      {"10, 10, -9, -9", 0, 10, 10, 0, 0},
      {"-4, 2, 5, 0", 0, 0, 2, 1, 0},
      {"0, 0, 0, 10", 1055, 0, 0, 0, 0},
      {"-5, 0, 5, 10", 1055, 0, 0, 0, 0},
      {"0, 7, 3, -7", 1055, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::string script = std::string("CreateClipRegion(3, 14, ") + c.args + ")";
    ASSERT_EQ(RunScript(script), c.code) << c.args;
    if (c.code != 0) {
      EXPECT_EQ(FindClipRegion(3), nullptr) << c.args;
      continue;
    }
    const zvClipRegion* r = FindClipRegion(3);
    ASSERT_NE(r, nullptr) << c.args;
    EXPECT_EQ(r->x, c.x) << c.args;
    EXPECT_EQ(r->y, c.y) << c.args;
    EXPECT_EQ(r->width, c.width) << c.args;
    EXPECT_EQ(r->height, c.height) << c.args;
    ASSERT_EQ(RunScript("FreeClipRegion(3)"), 0);
  }
}

TEST_F(GraphicsLibrary, FreeingARegionClearsEveryRecordPointingAtIt) {
  ASSERT_EQ(RunScript("CreateClipRegion(1, 14, 0, 0, 4, 4)\nSetClipRegion(1)"), 0);
  zvBGPic* display = CurrentTarget;
  // The brush that was the target when the region was set keeps it too.
  ASSERT_EQ(SelectTarget(OBJ_BRUSH, 5), 0);
  ASSERT_EQ(RunScript("SetClipRegion(1)"), 0);
  zvBGPic* brushRecord = CurrentTarget;
  EXPECT_EQ(brushRecord->clipRegion, FindClipRegion(1));
  LeaveSelect();
  ASSERT_EQ(RunScript("FreeClipRegion(1)"), 0);
  EXPECT_EQ(display->clipRegion, nullptr);
  EXPECT_EQ(brushRecord->clipRegion, nullptr);
  // Re-creating under the same number replaces the region the same way.
  ASSERT_EQ(RunScript("CreateClipRegion(2, 14, 0, 0, 4, 4)\nSetClipRegion(2)\n"
                      "CreateClipRegion(2, 14, 1, 1, 2, 2)"),
            0);
  EXPECT_EQ(display->clipRegion, nullptr);
}

TEST_F(GraphicsLibrary, SetClipRegionRefusals) {
  ASSERT_EQ(RunScript("CreateClipRegion(1, 14, 0, 0, 4, 4)"), 0);
  DrawTarget.layersOn = 1;
  EXPECT_EQ(RunScript("SetClipRegion(1)"), 1161);
  DrawTarget.layersOn = 0;
  ASSERT_EQ(SelectTarget(OBJ_MASK, 5), 0);
  EXPECT_EQ(RunScript("SetClipRegion(1)"), 1055);
  ASSERT_EQ(SelectTarget(OBJ_ALPHACHANNEL, 6), 0);
  EXPECT_EQ(RunScript("SetClipRegion(1)"), 1055);
}

TEST_F(GraphicsLibrary, GetAttributeOfEveryType) {
  ExpectCases({
      {"GetAttribute(#BGPIC, 2, #ATTRWIDTH)", ZNum(10)},
      {"GetAttribute(#BGPIC, 2, #ATTRHEIGHT)", ZNum(20)},
      {"GetAttribute(#BGPIC, 2, #ATTRTRANSPARENTCOLOR)", ZNum(0xFF00FF)},
      {"GetAttribute(#BGPIC, 1, #ATTRTRANSPARENTCOLOR)", ZNum(-1)},
      {"GetAttribute(#BGPIC, 1, #ATTRLAYERS)", ZNum(0)},
      {"GetAttribute(#BRUSH, 5, #ATTRWIDTH)", ZNum(8)},
      {"GetAttribute(#BRUSH, 5, #ATTRHASMASK)", ZNum(1)},
      {"GetAttribute(#BRUSH, 5, #ATTRHASALPHA)", ZNum(0)},
      {"GetAttribute(#BRUSH, 6, #ATTRHASALPHA)", ZNum(1)},
      {"GetAttribute(#BRUSH, 5, #ATTRTRANSPARENTCOLOR)", ZNum(0x00FF00)},
      {"GetAttribute(#DISPLAY, 0, #ATTRWIDTH)", ZNum(64)},
      {"GetAttribute(#DISPLAY, 0, #ATTRHEIGHT)", ZNum(48)},
      {"GetAttribute(#DISPLAY, 0, #ATTRBGPIC)", ZNum(1)},
      {"GetAttribute(#DISPLAY, 0, #ATTRLAYERS)", ZNum(0)},
      {"GetAttribute(#DISPLAY, 0, #ATTRFONTNAME)", ZStr("topaz.font")},
      {"GetAttribute(#DISPLAY, 0, #ATTRFONTSIZE)", ZNum(8)},
      {"GetAttribute(#DISPLAY, 0, #ATTRFONTASCENDER) + GetAttribute(#DISPLAY, 0, #ATTRFONTDESCENDER)", ZNum(8)},
  });
  ExpectErrors({
      {"GetAttribute(#BGPIC, 9, #ATTRWIDTH)", 1176},
      {"GetAttribute(#BGPIC, 1, #ATTRHASMASK)", 1080},
      {"GetAttribute(#BRUSH, 9, #ATTRWIDTH)", 1173},
      {"GetAttribute(#BRUSH, 5, #ATTRXPOS)", 1080},
      {"GetAttribute(2, 1, #ATTRDURATION)", 1177},
      {"GetAttribute(2, 1, #ATTRPOSITION)", 1177},
      {"GetAttribute(#ANIM, 1, #ATTRWIDTH)", 1175},
      {"GetAttribute(#TEXTOBJECT, 1, #ATTRWIDTH)", 1174},
      {"GetAttribute(#LAYER, 1, #ATTRWIDTH)", 1078},
      {"GetAttribute(#SPRITE, 1, #ATTRWIDTH)", 1218},
      {"GetAttribute(33, 1, #ATTRDURATION)", 1230},
      {"GetAttribute(33, 1, 99)", 1080},  // outside the list: never asked of the broker
      {"GetAttribute(#DISPLAY, 0, #ATTRTRANSPARENTCOLOR)", 1080},
      {"GetAttribute(99, 1, #ATTRWIDTH)", 1055},
      {"GetAttribute(#BRUSH, 1)", 1014},
  });
}

TEST_F(GraphicsLibrary, ConstantsAreRegistered) {
  ExpectCases({
      {"#CENTER", ZNum(-100000)},
      {"#NOTRANSPARENCY", ZNum(4294967295.0)},
      {"#KEEPASPRAT", ZNum(100000)},
      {"#IMGFMT_PNG", ZNum(1)},
      {"#CLIPREGION", ZNum(35)},
      {"#ATTRFONTSIZE", ZNum(33)},
      {"#SLOWSPEED", ZNum(-3)},
  });
}

}  // namespace

namespace {

class GraphicsAttributes : public LibraryMachine {};

// The mask mode and alpha intensity answer through the broker once the
// library is open.
TEST_F(GraphicsAttributes, MaskModeAndAlphaIntensityThroughTheBroker) {
  int32_t v = -7;
  EXPECT_EQ(GetAttribute(L, ZVA_ALPHA_INTENSITY, &v), 0);
  OpenLibrary("graphics");
  ASSERT_EQ(GetAttribute(L, ZVA_ALPHA_INTENSITY, &v), 1);
  EXPECT_EQ(v, AlphaIntensity);
  int32_t savedMode = MaskMode, savedIntensity = AlphaIntensity;
  EXPECT_EQ(SetAttributes(L, {{ZVA_MASK_MODE, 1}, {ZVA_ALPHA_INTENSITY, -1}}), 2);
  EXPECT_EQ(MaskMode, 1);
  EXPECT_EQ(AlphaIntensity, -1);
  ASSERT_EQ(GetAttribute(L, ZVA_MASK_MODE, &v), 1);
  EXPECT_EQ(v, 1);
  // Tags that are not the graphics library's stay unanswered.
  EXPECT_EQ(GetAttribute(L, ZVA_CURSOR_X, &v), 0);
  MaskMode = savedMode;
  AlphaIntensity = savedIntensity;
}

}  // namespace

namespace {

// Every get request offered past the graphics, text and sound handlers.
std::vector<uint32_t> TagsOffered;
int RecordOffer(VmThread*, const zvAttrRequest* r) {
  TagsOffered.push_back(r->tag);
  return 0;
}

// Samples and music answer through the sound library's handlers, behind the
// graphics and text libraries' ones as in the player; sample 1 lasts 100 ms
// at 8000 Hz, music 1 is a WAVE of 100 ms at 48 kHz.
class SoundAttributes : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("graphics");
    OpenLibrary("text");
    OpenLibrary("sound");
    ASSERT_EQ(AddGetHandler(RecordOffer), 0);
    WriteFileBytes(dir.File("flat.wav"), FlatWave(4800, 100));
    ASSERT_EQ(RunScript("local t = {}\nfor i = 0, 799 do t[i] = 0 end\nCreateSample(1, t, 8000)\n"
                        "OpenMusic(1, \"" + dir.File("flat.wav") + "\")\n"),
              0);
    TagsOffered.clear();
  }
  void TearDown() override {
    PlayerLibraries.cleanup(L);
    LibraryMachine::TearDown();
  }
  TempDir dir;
};

// The format is a text that the sound library owns, read through its own
// payload: before, the id's slot was read as a format query and then pushed
// as a string pointer.
TEST_F(SoundAttributes, MusicFormatIsTheStreamsName) {
  ExpectCases({
      {"GetAttribute(#MUSIC, 1, #ATTRFORMAT)", ZStr("RIFF WAVE")},
      {"GetAttribute(#MUSIC, 1, #ATTRPITCH)", ZNum(48000)},
      {"GetAttribute(#MUSIC, 1, #ATTRDURATION)", ZNum(100)},
  });
  ExpectError("GetAttribute(#MUSIC, 2, #ATTRFORMAT)", 1230);
}

// 22 is the sample-position tag, whose answer is two numbers: as a script's
// attribute number it is outside the sample's list and reaches no handler.
TEST_F(SoundAttributes, AttributeNumbersAreNeverTags) {
  for (int32_t attr : {1, 2, 5, 10, 11, 12, 16, 19, 21, 22, 23, 27, 99, -1}) {
    for (const char* type : {"#SAMPLE", "#MUSIC"}) {
      if (std::string(type) == "#MUSIC" && attr == 19) continue;  // the music's format
      for (int32_t id : {1, 9}) {
        std::string call = "GetAttribute(" + std::string(type) + ", " + std::to_string(id) + ", " +
                           std::to_string(attr) + ")";
        ExpectError(call, 1080);
        EXPECT_TRUE(TagsOffered.empty()) << call << " offered tag " << TagsOffered.front();
        TagsOffered.clear();
      }
    }
  }
  ExpectCases({
      {"GetAttribute(#SAMPLE, 1, #ATTRDURATION)", ZNum(100)},
      {"GetAttribute(#SAMPLE, 1, #ATTRPITCH)", ZNum(8000)},
  });
  // A sample that does not play is at -1, -1.
  ASSERT_EQ(RunScript("p, n = GetAttribute(#SAMPLE, 1, #ATTRPOSITION)"), 0);
  EXPECT_EQ(GlobalBytes("p"), ZNum(-1));
  EXPECT_EQ(GlobalBytes("n"), ZNum(-1));
}

// A sample has no format: before, the number went to the broker as tag 19,
// whose pointer-sized answer overran the caller's 32-bit slot.
TEST_F(SoundAttributes, SampleFormatIsUnknown) {
  ExpectErrors({
      {"GetAttribute(#SAMPLE, 1, #ATTRFORMAT)", 1080},
      {"GetAttribute(#SAMPLE, 1, #ATTRBITRATE)", 1080},
  });
  EXPECT_TRUE(TagsOffered.empty());
}

}  // namespace

// The display's font, asked for before the text library opens, is the
// default font the text library then takes too: the clean-up, graphics
// first as in the player, frees it once.
class GraphicsFont : public LibraryMachine {};

TEST_F(GraphicsFont, TheDefaultFontAskedForBeforeTheTextLibraryIsFreedOnce) {
  OpenLibrary("graphics");
  EXPECT_EQ(RunScript("name = GetAttribute(#DISPLAY, 0, #ATTRFONTNAME)\n"), 0);
  OpenLibrary("text");
  EXPECT_EQ(RunScript("size = GetAttribute(#DISPLAY, 0, #ATTRFONTSIZE)\n"), 0);
  PlayerLibraries.cleanup(L);
  EXPECT_EQ(DefaultFont(), nullptr);
}

// The mask mode and alpha intensity answered and set as attributes 9 and 11.
TEST(AlphaSettings, AttributeHooks) {
  int32_t v = -7;
  EXPECT_EQ(GraphicsQueryHook(nullptr, 9, &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(GraphicsQueryHook(nullptr, 11, &v), 1);
  EXPECT_EQ(v, 128);
  EXPECT_EQ(GraphicsQueryHook(nullptr, 10, &v), 0);
  EXPECT_EQ(GraphicsNotifyHook(nullptr, 11, -1), 1);
  EXPECT_EQ(AlphaIntensity, VANILLACOPY);
  EXPECT_EQ(GraphicsNotifyHook(nullptr, 9, 1), 1);
  EXPECT_EQ(MaskMode, MASKINVISIBLE);
  EXPECT_EQ(GraphicsNotifyHook(nullptr, 12, 1), 0);
  MaskMode = 0;
  AlphaIntensity = 128;
}
