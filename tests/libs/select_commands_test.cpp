// The drawing-target commands of the brush and background-picture
// libraries run from scripts.
#include <gtest/gtest.h>

#include "gfx/alpha.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "tests/libs/support/picture_machine.h"

namespace {

// Fixture for the selection commands. Brush 1 is registered so that the scripts' SelectBrush(1),
// SelectMask(1) and SelectAlphaChannel(1) have a real 4 x 2 target. The globals that
// SetAlphaIntensity and SetMaskMode change are saved and restored around each test.
class SelectCommands : public PictureMachine {
 protected:
  void SetUp() override {
    PictureMachine::SetUp();
    ASSERT_EQ(AddBrushRecord(1, 4, 2, nullptr, AllocScreenBitmap(4, 2), -1, nullptr, nullptr), 0);
    // MaskMode and AlphaIntensity are process-wide, so they are saved here and written back in
    // TearDown before the base fixture tears down; otherwise one test's script would leak into the
    // next.
    savedMode = MaskMode;
    savedIntensity = AlphaIntensity;
  }
  void TearDown() override {
    MaskMode = savedMode;
    AlphaIntensity = savedIntensity;
    PictureMachine::TearDown();
  }
  int32_t savedMode = 0, savedIntensity = 0;
};

// "50%" becomes 127, which matches 255 * 50 / 100 with the fraction dropped. The constant gives
// -1, and 0 and 255 are the accepted bounds, while -2 and 256 just outside them give 1055. The
// stored intensity is only checked when the script succeeds.
TEST_F(SelectCommands, AlphaIntensityAndMaskMode) {
  struct Case {
    const char* line;
    int32_t code, intensity;
  } cases[] = {{"SetAlphaIntensity(\"50%\")", 0, 127}, {"SetAlphaIntensity(#VANILLACOPY)", 0, -1},
               {"SetAlphaIntensity(255)", 0, 255},    {"SetAlphaIntensity(0)", 0, 0},
               {"SetAlphaIntensity(-2)", 1055, 0},    {"SetAlphaIntensity(256)", 1055, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunScript(c.line), c.code) << c.line;
    if (c.code == 0) { EXPECT_EQ(AlphaIntensity, c.intensity) << c.line; }
  }
  ASSERT_EQ(RunScript("SetMaskMode(#MASKINVISIBLE)"), 0);
  EXPECT_EQ(MaskMode, 1);
  ASSERT_EQ(RunScript("SetMaskMode(7)"), 0);  // stored unchecked
  EXPECT_EQ(MaskMode, 7);
}

// Each case checks both the return code and the target kind afterwards, so a failing script is
// also held to where it leaves the target. For example, EndSelect during double buffering returns
// 1055 and leaves the brush selected.
TEST_F(SelectCommands, SelectsFromScripts) {
  struct Case {
    const char* script;
    int32_t code, kind;
  } cases[] = {
      {"SelectBrush(1)", 0, OBJ_BRUSH},
      {"SelectMask(1)\nSelectAlphaChannel(1)", 0, OBJ_ALPHACHANNEL},
      {"SelectBrush(1)\nEndSelect()", 0, OBJ_MAINWINDOW},
      {"SelectBrush(9)", 1173, OBJ_MAINWINDOW},
      {"SelectBGPic(2)", 1078, OBJ_MAINWINDOW},
      {"BeginDoubleBuffer()\nEndSelect()", 1055, OBJ_BRUSH},
      {"BeginDoubleBuffer()\nEndDoubleBuffer()", 0, OBJ_MAINWINDOW},
      {"EndDoubleBuffer()", 1243, OBJ_MAINWINDOW},
      {"Flip()", 1243, OBJ_MAINWINDOW},
      {"SelectBrush()", 1014, OBJ_MAINWINDOW},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunScript(c.script), c.code) << c.script;
    EXPECT_EQ(DrawTarget.targetKind, c.kind) << c.script;
    // Stopping double buffering and leaving the selection after each case puts the next case back
    // on the main window, whatever the previous script left behind.
    if (DrawTarget.doubleBufferOn) StopDoubleBuffer();
    LeaveSelect();
  }
  // layersOn is set directly rather than by script. With it 0, SelectBGPic(2) failed above with
  // 1078; with it on, the same call succeeds, and an unknown picture id gives 1176.
  DrawTarget.layersOn = 1;
  EXPECT_EQ(RunScript("SelectBGPic(2)"), 0);
  EXPECT_EQ(CurrentTarget->id, 2);
  EXPECT_EQ(RunScript("SelectBGPic(7)"), 1176);
}

}  // namespace
