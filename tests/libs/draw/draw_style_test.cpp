// SetFillStyle and SetFormStyle run from scripts; the draw style is read
// back from its record.
#include <gtest/gtest.h>

#include "gfx/draw_style.h"
#include "tests/libs/support/library_machine.h"

namespace {

// Opens only the draw library on top of the machine's setup, which is enough for the style
// commands and their constants; no bitmaps are needed because every check reads the DrawStyle
// record directly.
class DrawStyleCommands : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("draw");
  }
};

TEST_F(DrawStyleCommands, ConstantsAndInitialStyle) {
  ExpectCases({{"#FUCHSIA", ZNum(0xFF00FF)}, {"#SILVER", ZNum(0xC0C0C0)}, {"#FILLTEXTURE", ZNum(3)},
               {"#POLYGON", ZNum(27)}, {"#ARC", ZNum(31)}, {"#PLOT", ZNum(18)}});
  // These defaults are what the later tables expect after each ResetDrawStyle wherever a call
  // leaves a field alone: FILLNONE, FORM_NORMAL, edge colour 0x0093DD and the south-east shadow.
  EXPECT_EQ(DrawStyle.fillStyle, FILLNONE);
  EXPECT_EQ(DrawStyle.formStyle, FORM_NORMAL);
  EXPECT_EQ(DrawStyle.edgeColor, 0x0093DDu);
  EXPECT_EQ(DrawStyle.shadowDirection, SHDWSOUTHEAST);
}

// An outline width of 0, a negative one or none at all comes out as 1, while 7 is kept; a refused
// call returns its code and leaves the style as it was, as the FILLCOLOR row followed by
// SetFillStyle(7) shows.
TEST_F(DrawStyleCommands, FillStyles) {
  struct Case {
    const char* script;
    int32_t code, fill, outline;
  } cases[] = {
      {"SetFillStyle(#FILLNONE, 0)", 0, FILLNONE, 1},
      {"SetFillStyle(#FILLNONE, 7)", 0, FILLNONE, 7},
      {"SetFillStyle(#FILLNONE, -3)", 0, FILLNONE, 1},
      {"SetFillStyle(#FILLNONE)", 0, FILLNONE, 1},
      {"SetFillStyle(#FILLCOLOR)", 0, FILLCOLOR, 1},
      {"SetFillStyle(#FILLCOLOR) SetFillStyle(7)", 1055, FILLCOLOR, 1},  // the refused style is not kept
      {"SetFillStyle(-1)", 1055, FILLNONE, 1},
      {"SetFillStyle()", 1014, FILLNONE, 1},
      {"SetFillStyle(1, 2, 3, 4, 5, 6)", 1192, FILLNONE, 1},
  };
  for (const Case& c : cases) {
    ResetDrawStyle();
    EXPECT_EQ(RunScript(c.script), c.code) << c.script;
    EXPECT_EQ(DrawStyle.fillStyle, c.fill) << c.script;
    EXPECT_EQ(DrawStyle.outlineWidth, c.outline) << c.script;
  }
  ResetDrawStyle();
  ASSERT_EQ(RunScript("SetFillStyle(#FILLGRADIENT, 1, #RED, #BLUE, 90)"), 0);
  EXPECT_EQ(DrawStyle.fillStyle, FILLGRADIENT);
  EXPECT_EQ(DrawStyle.gradientType, 1);
  EXPECT_EQ(DrawStyle.gradientStart, 0xFF0000u);
  EXPECT_EQ(DrawStyle.gradientEnd, 0x0000FFu);
  EXPECT_EQ(DrawStyle.gradientAngle, 90);
  // Switching to a texture stores its second argument as the brush number and leaves the gradient
  // fields from the previous call in place, so gradientAngle is still 90.
  ASSERT_EQ(RunScript("SetFillStyle(#FILLTEXTURE, 12)"), 0);
  EXPECT_EQ(DrawStyle.textureBrush, 12);
  EXPECT_EQ(DrawStyle.gradientAngle, 90);
}

// Form values are bit sums that keep NORMAL: 16 then 64 gives 1 + 16 + 64 = 81, and setting 1
// alone clears the others without touching edge size or shadow fields. An edge size of 65 or a
// shadow distance of 0 is refused with 1055, though the refused shadow call has already stored its
// direction 6; combined flags or surplus arguments give 1192.
TEST_F(DrawStyleCommands, FormStyles) {
  // NORMAL 1, ANTIALIAS 16, SHADOW 32, EDGE 64.
  struct Case {
    const char* script;
    int32_t code, form, edgeSize, shadowDistance, shadowDirection;
    uint32_t edgeColor, shadowColor;
  } cases[] = {
      {"SetFormStyle(16) SetFormStyle(64)", 0, 81, 2, 4, 3, 0x0093DD, 0},
      {"SetFormStyle(16) SetFormStyle(1, 5, 6)", 0, 1, 2, 4, 3, 0x0093DD, 0},
      {"SetFormStyle(64, $FF0000, 20)", 0, 65, 20, 4, 3, 0xFF0000, 0},  // edges reach 64 here
      {"SetFormStyle(64, $FF0000, 65)", 1055, 1, 2, 4, 3, 0x0093DD, 0},
      {"SetFormStyle(64, $FF0000, 3, 5)", 0, 65, 3, 4, 3, 0xFF0000, 0},
      {"SetFormStyle(32, $80123456, 9, 6)", 0, 33, 2, 9, 6, 0x0093DD, 0x80123456},
      {"SetFormStyle(32, $123456, 0, 6)", 1055, 1, 2, 4, 6, 0x0093DD, 0},  // the direction stays
      {"SetFormStyle(32, $123456)", 0, 33, 2, 4, 3, 0x0093DD, 0x123456},
      {"SetFormStyle(32 | 16, $123456)", 1192, 1, 2, 4, 3, 0x0093DD, 0},
      {"SetFormStyle(16, 1)", 1192, 1, 2, 4, 3, 0x0093DD, 0},
  };
  for (const Case& c : cases) {
    ResetDrawStyle();
    EXPECT_EQ(RunScript(c.script), c.code) << c.script;
    EXPECT_EQ(DrawStyle.formStyle, c.form) << c.script;
    EXPECT_EQ(DrawStyle.edgeSize, c.edgeSize) << c.script;
    EXPECT_EQ(DrawStyle.shadowDistance, c.shadowDistance) << c.script;
    EXPECT_EQ(DrawStyle.shadowDirection, c.shadowDirection) << c.script;
    EXPECT_EQ(DrawStyle.edgeColor, c.edgeColor) << c.script;
    EXPECT_EQ(DrawStyle.shadowColor, c.shadowColor) << c.script;
  }
}

}  // namespace
