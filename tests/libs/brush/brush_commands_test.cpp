// The brush library's commands run from scripts on small brushes whose
// pixels the test sets and reads back: argument forms and errors, and the
// pictures before and after each operation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "objects/draw_target.h"
#include "objects/text_objects.h"
#include "tests/libs/support/picture_machine.h"
#include "tests/libs/support/rgb_pixels.h"
#include "tests/player/support/netpbm.h"
#include "tests/player/support/temp_dir.h"

namespace {

// The helpers are static and work on the global brush list through FindBrush, alongside the
// scripts that RunScript executes.
class BrushCommands : public PictureMachine {
 protected:
  // A brush of width x height whose pixels are the colours, row by row.
  static void MakeBrush(int32_t id, int32_t width, int32_t height, const std::vector<uint32_t>& colours) {
    zvBitmap* bm = AllocScreenBitmap(width, height);
    ASSERT_NE(bm, nullptr);
    // Colours are taken row by row: pixel i sits at (i % width, i / width), so in a 4-wide brush i
    // = 5 is (1, 1). The vector must hold at least width * height entries.
    for (int32_t i = 0; i < width * height; i++) SetPixel(bm, i % width, i / width, colours[i]);
    ASSERT_EQ(AddBrushRecord(id, width, height, nullptr, bm, -1, nullptr, nullptr), 0);
  }
  // The brush's pixels, row by row.
  static std::vector<uint32_t> Pixels(int32_t id) {
    const zvBrush* b = FindBrush(id);
    std::vector<uint32_t> out;
    // A missing brush gives an empty vector, so a comparison fails instead of dereferencing null.
    if (b == nullptr) return out;
    for (int32_t y = 0; y < b->height; y++)
      for (int32_t x = 0; x < b->width; x++) out.push_back(PixelOf(b->bitmap, x, y));
    return out;
  }
  static std::vector<int> MaskBits(int32_t id) {
    const zvBrush* b = FindBrush(id);
    std::vector<int> out;
    // One bit per pixel from the mask's first plane, rows BytesPerRow apart. In the tests 1 is a
    // visible pixel and 0 is a key-colour pixel. With no mask the result is empty.
    if (b == nullptr || b->mask == nullptr) return out;
    for (int32_t y = 0; y < b->height; y++)
      for (int32_t x = 0; x < b->width; x++) out.push_back(MaskBit(b->mask->Planes[0] + y * b->mask->BytesPerRow, x));
    return out;
  }
  static void GiveAlpha(int32_t id, const std::vector<uint8_t>& bytes) {
    zvBrush* b = FindBrush(id);
    // The brush must exist. Its alpha is replaced by a one-byte-per-pixel plane filled row by row:
    // with width 3, i = 4 lands at row 1, column 1.
    b->alpha = AllocChunkyPlane(b->width, b->height, 1);
    for (int32_t i = 0; i < b->width * b->height; i++)
      b->alpha->Planes[0][(i / b->width) * b->alpha->BytesPerRow + i % b->width] = bytes[i];
  }
  static std::vector<uint8_t> AlphaBytes(int32_t id) {
    const zvBrush* b = FindBrush(id);
    std::vector<uint8_t> out;
    // No null check: this requires a brush that has an alpha channel.
    for (int32_t y = 0; y < b->height; y++)
      for (int32_t x = 0; x < b->width; x++) out.push_back(b->alpha->Planes[0][y * b->alpha->BytesPerRow + x]);
    return out;
  }
};

TEST_F(BrushCommands, ArgumentErrors) {
  struct Case {
    const char* script;
    int32_t code;
  } cases[] = {
      {"CreateBrush(5, 0, 4)", 1217},
      {"CreateBrush(5, 4, -1)", 1217},
      {"CreateBrush(5, 4)", 1014},
      {"CreateBrush(5, 4, 4, 0, 0)", 1192},
      {"DisplayBrushPart(1, 0, 0, 0, 0, 0, 1)", 1217},
      {"DisplayBrushPart(1, 4, 0, 0, 0, 1, 1)", 1216},
      {"DisplayBrushPart(1, 0, -1, 0, 0, 1, 1)", 1153},
      {"DisplayBrush(9, 0, 0)", 1173},
      {"CopyBrush(3, 3)", 1055},
      {"CopyBrush(9, 4)", 1173},
      {"ConvertToBrush(#BRUSH, 3, 3)", 1055},
      {"ConvertToBrush(#LAYER, \"name\", 5)", 1078},
      {"ConvertToBrush(#BGPIC, 7, 5)", 1176},
      {"ConvertToBrush(99, 1, 5)", 1055},
      {"GetBrushLink(5, #TEXTOBJECT, 1)", 1174},
      {"FreeBrush(9)", 1173},
      {"InvertMask(1)", 1055},
      {"InvertAlphaChannel(1)", 1055},
      {"CropBrush(1, -10, 0, 5, 5)", 1153},
      {"CropBrush(1, 4, 0, 5, 5)", 1216},
      {"CropBrush(1, 0, 0, 0, 5)", 1217},
      {"CropBrush(9, 0, 0, 0, 5)", 1217},
      {"CropBrush(1, 0, 0, 1)", 1014},
      {"ReplaceColors(1, {$FF0000})", 1055},
      {"ReplaceColors(1, {$FF0000, \"x\"})", 1188},
      {"ReplaceColors(1, 5)", 1139},
      {"ScaleBrush(1, #KEEPASPRAT, #KEEPASPRAT)", 1055},
      {"ScaleBrush(1, 0, 5)", 1217},
      {"TintBrush(1, 0, \"150%\")", 1183},
      {"MixBrush(1, 9, 100)", 1173},
      {"MixBrush(9, 1, 100)", 1173},
      {"FloodFill(1, 4, 0)", 1216},
      {"FloodFill(1, 0, -2)", 1153},
      {"RotateBrush(1)", 1014},
      {"RotateBrush(1, 45, 1e9, 1e9)", 1000},
      {"RotateBrush(1, 45, 1e9, 1)", 1000},
      {"RotateBrush(1, 0, 1e12)", 1000},
      {"ScaleBrush(1, 40000, 40000)", 1000},
      {"SaveBrush(9, \"x.png\")", 1173},
      {"SelectBrush(1)\nScaleBrush(1, 2, 2)", 1148},
      {"SelectMask(1)\nFreeBrush(1)", 1148},
      {"SelectBrush(1)\nCreateBrush(1, 2, 2)", 1148},
      {"SelectBrush(1)\nConvertToBrush(#BRUSH, 3, 1)", 1148},
      {"LoadBrush(5, \"x.png\", {transparency = $FF00FF, loadalpha = 1})", 1222},
      {"LoadBrush(5, \"x.png\", {transparency = 0, globalalpha = 10})", 1222},
      {"LoadBrush(5, \"x.png\", {cache = {}})", 1246},
      {"LoadBrush(5, \"x.png\", {x = \"a\"})", 1188},
      {"LoadBrush(5, \"x.png\", {width = -1})", 1217},
      {"LoadBrush(5, \"x.png\", {height = -20})", 1217},
      {"LoadBrush(5, \"/nonexistent/x.png\")", 1045},
  };
  // Every case starts from the same gray 4 x 2 brush 1 and 2 x 2 brush 3, so the codes do not
  // depend on earlier cases. CropBrush(9, 0, 0, 0, 5) gives the same code as a zero width on brush
  // 1, so the size is checked before the brush is looked up.
  for (const Case& c : cases) {
    MakeBrush(1, 4, 2, std::vector<uint32_t>(8, 0x808080));
    MakeBrush(3, 2, 2, std::vector<uint32_t>(4, 0x404040));
    EXPECT_EQ(RunScript(c.script), c.code) << c.script;
    // Cases that select a brush would otherwise carry their select into the next case.
    LeaveSelect();
    // A refused conversion into brush 3 of itself leaves it as it was.
    EXPECT_EQ(Pixels(3), std::vector<uint32_t>(4, 0x404040)) << c.script;
    // The list is emptied so the next case's MakeBrush calls start from no brushes.
    FreeAllBrushes();
  }
}

TEST_F(BrushCommands, LoadBrushFreesTheOldBrushBeforeItsOptions) {
  // The brush of the number goes first; a load refused afterwards, by its
  // options or its file, leaves it freed. The selected brush is refused
  // before anything else.
  struct Case {
    const char* script;
    int32_t code;
    bool kept;
  } cases[] = {
      {"LoadBrush(1, \"x.png\", {transparency = $FF00FF, loadalpha = 1})", 1222, false},
      {"LoadBrush(1, \"x.png\", {width = -1})", 1217, false},
      {"LoadBrush(1, \"x.png\", {x = \"a\"})", 1188, false},
      {"LoadBrush(1, \"/nonexistent/x.png\")", 1045, false},
      {"SelectBrush(1)\nLoadBrush(1, \"x.png\", {transparency = $FF00FF, loadalpha = 1})", 1148, true},
      {"SelectMask(1)\nLoadBrush(1, \"x.png\", {width = -1})", 1148, true},
  };
  // LoadBrush(1, ...) is refused with the same code for each option or file case as the matching
  // LoadBrush(5, ...) case above, but here brush 1 existed beforehand.
  for (const Case& c : cases) {
    MakeBrush(1, 4, 2, std::vector<uint32_t>(8, 0x808080));
    EXPECT_EQ(RunScript(c.script), c.code) << c.script;
    LeaveSelect();
    EXPECT_EQ(FindBrush(1) != nullptr, c.kept) << c.script;
    FreeAllBrushes();
  }
}

TEST_F(BrushCommands, LayerReferencesAreNumbersOrNames) {
  // Layer references are checked only while layers are on. The flag is reset at the end; EXPECT
  // failures do not leave the test early.
  DrawTarget.layersOn = 1;
  struct Case {
    const char* script;
    int32_t code;
  } cases[] = {
      {"ConvertToBrush(#LAYER, {}, 7)", 1182},
      {"GetBrushLink(7, #LAYER, {})", 1182},
      {"ConvertToBrush(#LAYER, 3, 7)", 1081},
      {"GetBrushLink(7, #LAYER, \"none\")", 1081},
      // Other objects are numbers as before.
      {"ConvertToBrush(#BRUSH, {}, 7)", 1137},
  };
  // A number (3) and a name ("none") that match no layer give the same code, while a table is
  // refused before any lookup.
  for (const Case& c : cases) EXPECT_EQ(RunScript(c.script), c.code) << c.script;
  DrawTarget.layersOn = 0;
}

TEST_F(BrushCommands, CreateCopyAndConvert) {
  ASSERT_EQ(RunScript("CreateBrush(5, 3, 2, $123456)"), 0);
  const zvBrush* b = FindBrush(5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 3);
  EXPECT_EQ(b->height, 2);
  // A brush made by CreateBrush has no key colour (-1) and no mask. Without a colour argument its
  // pixels are 0.
  EXPECT_EQ(b->keyColor, -1);
  EXPECT_EQ(b->mask, nullptr);
  EXPECT_EQ(Pixels(5), std::vector<uint32_t>(6, 0x123456));
  ASSERT_EQ(RunScript("CreateBrush(5, 1, 1)"), 0);  // replaces the brush of the number
  EXPECT_EQ(Pixels(5), std::vector<uint32_t>{0});

  MakeBrush(1, 2, 1, {0x102030, 0xF0E0D0});
  // InvertBrush turns each channel c into 255 - c, so 0x102030 becomes 0xEFDFCF. The copied mask
  // and key colour are not recomputed, so the copy keeps key 0x102030 even though no pixel has
  // that colour any more.
  ASSERT_EQ(RunScript("SetBrushTransparency(1, $102030)\nCopyBrush(1, 7)\nInvertBrush(7)"), 0);
  EXPECT_EQ(Pixels(1), (std::vector<uint32_t>{0x102030, 0xF0E0D0}));  // the copy is independent
  EXPECT_EQ(Pixels(7), (std::vector<uint32_t>{0xEFDFCF, 0x0F1F2F}));
  EXPECT_EQ(MaskBits(7), (std::vector<int>{0, 1}));
  EXPECT_EQ(FindBrush(7)->keyColor, 0x102030);

  ASSERT_EQ(RunScript("ConvertToBrush(#BRUSH, 1, 8)\nGetBrushLink(9, #BRUSH, 1)"), 0);
  EXPECT_EQ(Pixels(8), Pixels(1));
  EXPECT_EQ(Pixels(9), Pixels(1));
  EXPECT_EQ(MaskBits(9), (std::vector<int>{0, 1}));

  // Background pictures to brushes and back: pixels, mask and key colour.
  ASSERT_EQ(RunScript("BrushToBGPic(1, 3)\nBGPicToBrush(3, 10)\nConvertToBrush(#BGPIC, 2, 11)"), 0);
  EXPECT_EQ(FindBGPic(3)->keyColor, 0x102030);
  EXPECT_EQ(Pixels(10), Pixels(1));
  EXPECT_EQ(MaskBits(10), (std::vector<int>{0, 1}));
  EXPECT_EQ(FindBrush(11)->width, 4);
  ASSERT_EQ(RunScript("FreeBrush(10)"), 0);
  EXPECT_EQ(FindBrush(10), nullptr);

  // A text object's picture and alpha channel, with no key colour.
  zvTextObject* t = static_cast<zvTextObject*>(std::calloc(1, sizeof(zvTextObject)));
  t->bitmap = AllocScreenBitmap(2, 1);
  SetPixel(t->bitmap, 1, 0, 0xABCDEF);
  t->alpha = AllocChunkyPlane(2, 1, 1);
  t->alpha->Planes[0][1] = 99;
  t->width = 2;
  t->height = 1;
  t->id = 4;
  AppendTextObject(t);
  ASSERT_EQ(RunScript("ConvertToBrush(#TEXTOBJECT, 4, 12)"), 0);
  EXPECT_EQ(Pixels(12), (std::vector<uint32_t>{0, 0xABCDEF}));
  EXPECT_EQ(AlphaBytes(12), (std::vector<uint8_t>{0, 99}));
  EXPECT_EQ(FindBrush(12)->keyColor, -1);
  FreeAllTextObjects();
}

// Worked gray for 0x102030: 0.299 * 16 + 0.587 * 32 + 0.114 * 48 = 29.04, which truncates to 29 =
// 0x1D. Worked tint of red 16 towards 255 at level 128: 16 + (239 * 128 >> 8) = 16 + 119 = 135 =
// 0x87.
TEST_F(BrushCommands, PixelOperations) {
  // Each channel of the worked results: invert 255 - c; gray trunc(0.299 R
  // + 0.587 G + 0.114 B); tint d + ((t - d) * level >> 8).
  struct Case {
    const char* script;
    std::vector<uint32_t> after;
  } cases[] = {
      {"InvertBrush(1)", {0xEFDFCF, 0x0F1F2F}},
      {"BrushToGray(1)", {0x1D1D1D, 0xE2E2E2}},
      {"TintBrush(1, $FFFFFF, 128)", {0x878F97, 0xF7EFE7}},
      {"TintBrush(1, $FFFFFF, 0)", {0x102030, 0xF0E0D0}},
      {"ReplaceColors(1, {$102030, $AABBCC})", {0xAABBCC, 0xF0E0D0}},
      {"ReplaceColors(1, {$F0E0D0, 1, -1, 0, $102030, 2})", {0x102030, 0x000001}},
      {"ReplaceColors(1, {})", {0x102030, 0xF0E0D0}},
      // A new colour of -1 is a colour (white), not the end of the list.
      {"ReplaceColors(1, {$102030, -1, $F0E0D0, 3})", {0xFFFFFF, 0x000003}},
      {"ReplaceColors(1, {-1, 5})", {0x102030, 0xF0E0D0}},
      {"FlipBrush(1, 1)", {0xF0E0D0, 0x102030}},
      {"FlipBrush(1, 0)", {0x102030, 0xF0E0D0}},
      {"MixBrush(1, 2, 255)", {0x00FF00, 0xF0E0D0}},
      {"MixBrush(1, 2, 0)", {0x0F202F, 0xF0E0D0}},  // almost unchanged: d - s scaled by 255 / 256
      {"FloodFill(1, 0, 0, $F0E0D0, $111111)", {0x111111, 0xF0E0D0}},
      {"FloodFill(1, 0, 0, $000000, $111111)", {0x111111, 0x111111}},
      {"FloodFill(1, #RIGHT, 0, $102030, $222222)", {0x102030, 0x222222}},
  };
  for (const Case& c : cases) {
    MakeBrush(1, 2, 1, {0x102030, 0xF0E0D0});
    MakeBrush(2, 1, 1, {0x00FF00});
    EXPECT_EQ(RunScript(c.script), 0) << c.script;
    EXPECT_EQ(Pixels(1), c.after) << c.script;
    EXPECT_EQ(Pixels(2), std::vector<uint32_t>{0x00FF00}) << c.script;  // only the first brush changes
    FreeAllBrushes();
  }
}

TEST_F(BrushCommands, FlipMirrorsMaskAndAlpha) {
  MakeBrush(1, 3, 2, {1, 2, 3, 4, 5, 6});
  // With key colour 1, pixel (0, 0) is masked. A horizontal flip moves both the pixel and its mask
  // bit to (2, 0).
  ASSERT_EQ(RunScript("SetBrushTransparency(1, 1)\nFlipBrush(1, 1)"), 0);
  EXPECT_EQ(Pixels(1), (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(MaskBits(1), (std::vector<int>{1, 1, 0, 1, 1, 1}));
  // FlipBrush with 0 swaps the rows, so the masked pixel moves from the end of row 0 to the end of
  // row 1.
  ASSERT_EQ(RunScript("FlipBrush(1, 0)"), 0);
  EXPECT_EQ(Pixels(1), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(MaskBits(1), (std::vector<int>{1, 1, 1, 1, 1, 0}));
  MakeBrush(2, 3, 1, {1, 2, 3});
  GiveAlpha(2, {10, 20, 30});
  ASSERT_EQ(RunScript("FlipBrush(2, 1)"), 0);
  EXPECT_EQ(AlphaBytes(2), (std::vector<uint8_t>{30, 20, 10}));
}

TEST_F(BrushCommands, TransparencyCommands) {
  MakeBrush(1, 3, 1, {0xFF00FF, 0x010101, 0xFF00FF});
  ASSERT_EQ(RunScript("SetBrushTransparency(1, $FF00FF)"), 0);
  EXPECT_EQ(MaskBits(1), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(FindBrush(1)->keyColor, 0xFF00FF);
  ASSERT_EQ(RunScript("InvertMask(1)"), 0);
  EXPECT_EQ(MaskBits(1), (std::vector<int>{1, 0, 1}));
  ASSERT_EQ(RunScript("SetBrushTransparency(1, #NOTRANSPARENCY)"), 0);
  EXPECT_EQ(FindBrush(1)->mask, nullptr);
  EXPECT_EQ(FindBrush(1)->keyColor, -1);
  // A second DeleteMask on a brush without a mask still succeeds. So does a second
  // DeleteAlphaChannel below.
  ASSERT_EQ(RunScript("SetBrushTransparency(1, $010101)\nDeleteMask(1)\nDeleteMask(1)"), 0);
  EXPECT_EQ(FindBrush(1)->mask, nullptr);
  EXPECT_EQ(FindBrush(1)->keyColor, -1);

  GiveAlpha(1, {0, 100, 255});
  // Each alpha byte a becomes 255 - a.
  ASSERT_EQ(RunScript("InvertAlphaChannel(1)"), 0);
  EXPECT_EQ(AlphaBytes(1), (std::vector<uint8_t>{255, 155, 0}));
  ASSERT_EQ(RunScript("DeleteAlphaChannel(1)\nDeleteAlphaChannel(1)"), 0);
  EXPECT_EQ(FindBrush(1)->alpha, nullptr);
  GiveAlpha(1, {1, 2, 3});
  ASSERT_EQ(RunScript("SetBrushTransparency(1, #NOTRANSPARENCY)"), 0);  // any call drops the alpha channel
  EXPECT_EQ(FindBrush(1)->alpha, nullptr);
}

TEST_F(BrushCommands, CropKeepsTheRectangleWithItsPlanes) {
  MakeBrush(1, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  // The 10 x 10 rectangle at (1, 1) is cut to what the 4 x 2 brush has left: 3 x 1, the pixels 6,
  // 7 and 8. Key colour 3 lay outside it, so the mask is all visible.
  ASSERT_EQ(RunScript("SetBrushTransparency(1, 3)\nCropBrush(1, 1, 1, 10, 10)"), 0);
  EXPECT_EQ(FindBrush(1)->width, 3);
  EXPECT_EQ(FindBrush(1)->height, 1);
  EXPECT_EQ(Pixels(1), (std::vector<uint32_t>{6, 7, 8}));
  EXPECT_EQ(MaskBits(1), (std::vector<int>{1, 1, 1}));
  MakeBrush(2, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  // Pixel 3 is kept here, at (0, 0) of the result, and stays masked.
  ASSERT_EQ(RunScript("SetBrushTransparency(2, 3)\nCropBrush(2, 2, 0, 2, 1)"), 0);
  EXPECT_EQ(Pixels(2), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(MaskBits(2), (std::vector<int>{0, 1}));
  MakeBrush(3, 3, 2, {1, 2, 3, 4, 5, 6});
  GiveAlpha(3, {10, 20, 30, 40, 50, 60});
  // On a 3-wide brush, #RIGHT with width 2 starts the crop at x = 1. The alpha bytes are cut to
  // the same rectangle.
  ASSERT_EQ(RunScript("CropBrush(3, #RIGHT, 1, 2, 1)"), 0);
  EXPECT_EQ(Pixels(3), (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(AlphaBytes(3), (std::vector<uint8_t>{50, 60}));
}

TEST_F(BrushCommands, ScaleAndRotateSizes) {
  struct Case {
    const char* script;
    int32_t width, height;
    bool mask;
  } cases[] = {
      {"ScaleBrush(1, \"50%\", #KEEPASPRAT)", 50, 25, false},
      {"ScaleBrush(1, \"200%\", 10)", 200, 10, false},
      {"ScaleBrush(1, 100, 50)", 100, 50, false},
      {"RotateBrush(1, 360)", 100, 50, false},
      {"RotateBrush(1, 0, 0.5, 2)", 50, 100, false},
      // cos 90 degrees is not 0 in double precision: the half width 25 + 3e-15 rounds up.
      {"RotateBrush(1, 90)", 52, 100, true},
      {"RotateBrush(1, -90.7)", 52, 100, true},
      {"RotateBrush(1, 45)", 108, 108, true},
      {"RotateBrush(1, 45, 2, 1)", 178, 178, true},
      {"RotateBrush(1, 45, 2, 2)", 214, 214, true},
      {"RotateBrush(1, 405)", 108, 108, true},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh 100 x 50 one-colour brush and frees it afterwards.
    MakeBrush(1, 100, 50, std::vector<uint32_t>(5000, 0x336699));
    ASSERT_EQ(RunScript(c.script), 0) << c.script;
    const zvBrush* b = FindBrush(1);
    EXPECT_EQ(b->width, c.width) << c.script;
    EXPECT_EQ(b->height, c.height) << c.script;
    EXPECT_EQ(b->mask != nullptr, c.mask) << c.script;
    // Every colour of a one-colour brush stays that colour where it is visible.
    for (int32_t y = 0; y < b->height; y++)
      for (int32_t x = 0; x < b->width; x++)
        if (b->mask == nullptr || MaskBit(b->mask->Planes[0] + y * b->mask->BytesPerRow, x)) {
          ASSERT_EQ(PixelOf(b->bitmap, x, y), 0x336699u) << c.script << " at " << x << "," << y;
        }
    FreeAllBrushes();
  }
}

TEST_F(BrushCommands, RotationMovesPixels) {
  // 180 degrees: sin is 1.2e-16, so the half width 1 + 1.2e-16 rounds up to
  // the next double and the extent to 2: a 4 x 4 brush whose visible pixels
  // are the source turned around, the rest masked out.
  MakeBrush(1, 2, 2, {1, 2, 3, 4});
  ASSERT_EQ(RunScript("RotateBrush(1, 180)"), 0);
  const zvBrush* b = FindBrush(1);
  ASSERT_EQ(b->width, 4);
  ASSERT_EQ(b->height, 4);
  std::vector<uint32_t> visible;
  std::vector<int> bits = MaskBits(1);
  std::vector<uint32_t> pixels = Pixels(1);
  for (size_t i = 0; i < bits.size(); i++)
    if (bits[i]) visible.push_back(pixels[i]);
  EXPECT_EQ(visible, (std::vector<uint32_t>{4, 3, 2, 1}));
  // Row 2, column 2 of the 4 x 4 result is one of the four visible pixels.
  EXPECT_EQ(bits[2 * 4 + 2], 1);
  // With an alpha channel the corners are cleared alpha, not a mask.
  MakeBrush(2, 4, 2, std::vector<uint32_t>(8, 5));
  GiveAlpha(2, std::vector<uint8_t>(8, 200));
  // After a 30 degree turn, the uncovered corner (0, 0) has alpha 0 and no mask is made.
  ASSERT_EQ(RunScript("RotateBrush(2, 30)"), 0);
  EXPECT_EQ(FindBrush(2)->mask, nullptr);
  ASSERT_NE(FindBrush(2)->alpha, nullptr);
  EXPECT_EQ(AlphaBytes(2)[0], 0);
}

TEST_F(BrushCommands, DisplayIntoTheBackStore) {
  MakeBrush(1, 3, 1, {0xFF00FF, 0x00FF00, 0x0000FF});
  FillRectRGB(DisplayBackStore, 0, 0, 16, 8, 0x777777);
  // DisplayBrushPart takes the part from column 1 of the 3-wide brush; only 2 columns remain, so
  // it draws to x = 10 and 11 and leaves x = 12 alone.
  ASSERT_EQ(RunScript("SetBrushTransparency(1, $FF00FF)\nDisplayBrush(1, 2, 3)\nDisplayBrushPart(1, 1, 0, 10, 0, 5, 5)"), 0);
  EXPECT_EQ(PixelOf(DisplayBackStore, 2, 3), 0x777777u);  // masked out
  EXPECT_EQ(PixelOf(DisplayBackStore, 3, 3), 0x00FF00u);
  EXPECT_EQ(PixelOf(DisplayBackStore, 4, 3), 0x0000FFu);
  EXPECT_EQ(PixelOf(DisplayBackStore, 10, 0), 0x00FF00u);  // the part from column 1
  EXPECT_EQ(PixelOf(DisplayBackStore, 11, 0), 0x0000FFu);
  EXPECT_EQ(PixelOf(DisplayBackStore, 12, 0), 0x777777u);  // cut to the brush
  // #RIGHT and #BOTTOM align the 3 x 1 brush with the 16 x 8 back store, so its last pixel lands
  // at (15, 7).
  ASSERT_EQ(RunScript("DisplayBrush(1, #RIGHT, #BOTTOM)"), 0);
  EXPECT_EQ(PixelOf(DisplayBackStore, 15, 7), 0x0000FFu);
  // Into a selected brush: drawing leaves the select of the brush drawn.
  MakeBrush(2, 4, 1, std::vector<uint32_t>(4, 0));
  // Drawn at (1, 0) into the 4-wide brush, the masked first pixel leaves column 1 at 0.
  ASSERT_EQ(RunScript("SelectBrush(2)\nDisplayBrush(1, 1, 0)\nEndSelect()"), 0);
  EXPECT_EQ(Pixels(2), (std::vector<uint32_t>{0, 0, 0x00FF00, 0x0000FF}));
  // Drawing brush 2 into itself while it is selected ends the select, and the target returns to
  // the main window.
  ASSERT_EQ(RunScript("SelectBrush(2)\nDisplayBrush(2, 0, 0)"), 0);
  EXPECT_EQ(DrawTarget.targetKind, OBJ_MAINWINDOW);
  // A rectangle of a background picture, cut to the picture, into the
  // selected brush; -1 as the destination means the source position.
  FillRectRGB(FindBGPic(2)->bitmap, 0, 0, 4, 4, 0x0A0B0C);
  SetPixel(FindBGPic(2)->bitmap, 3, 0, 0x112233);
  // The first call's 9 x 9 rectangle from (3, 0) is cut to one column, so it places 0x112233 at
  // (0, 0) of the 4 x 1 brush. In the second call, -1 puts the pixel from (2, 0) back at (2, 0).
  ASSERT_EQ(RunScript("SelectBrush(2)\nDisplayBGPicPart(2, 3, 0, 9, 9, 0, 0)\nDisplayBGPicPart(2, 2, 0, 1, 1, -1)"), 0);
  LeaveSelect();
  EXPECT_EQ(Pixels(2), (std::vector<uint32_t>{0x112233, 0, 0x0A0B0C, 0x0000FF}));
}

TEST_F(BrushCommands, SavedFilesReadBackByNetpbm) {
  TempDir dir;
  MakeBrush(1, 3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000});
  std::string png = dir.File("b.png"), bmp = dir.File("b.bmp");
  // The BMP is saved before the key colour is set, so its pixel 1 keeps 0x00FF00. The PNG is saved
  // after it, with its masked pixel written as $ABCDEF.
  ASSERT_EQ(RunScript("SaveBrush(1, \"" + bmp + "\")\nSetBrushTransparency(1, $00FF00)\nSaveBrush(1, \"" + png +
                      "\", $ABCDEF, #IMGFMT_PNG)"),
            0);
  std::vector<uint32_t> expected = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  struct Case {
    std::string command;
    uint32_t maskedColour;
  } cases[] = {{"bmptopnm " + bmp, 0x00FF00}, {"pngtopam " + png, 0xABCDEF}};
  for (const Case& c : cases) {
    ASSERT_TRUE(RunShell(c.command + " > " + dir.File("out.pnm") + " 2>/dev/null")) << c.command;
    PnmImage image;
    ASSERT_TRUE(ReadPnm(dir.File("out.pnm"), &image));
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    std::vector<uint32_t> want = expected;
    want[1] = c.maskedColour;
    // Only the low 24 bits are compared, so an alpha byte in what ReadPnm returns does not count.
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(image.pixels[i] & 0xFFFFFF, want[i]) << c.command << " " << i;
  }
  // The target directory cannot be written: an error, and no file left.
  EXPECT_NE(RunScript("SaveBrush(1, \"" + dir.File("none/x.png") + "\", 0, #IMGFMT_PNG)"), 0);
}

TEST_F(BrushCommands, LoadBrushFormsAndOptions) {
  TempDir dir;
  // A 4 x 3 picture made by netpbm: pixel (x, y) has red 16x, green 16y.
  auto colour = [](int x, int y) { return uint32_t(16 * x) << 16 | uint32_t(16 * y) << 8 | 7; };
  ASSERT_TRUE(WritePpm(dir.File("p.ppm"), 4, 3, colour));
  ASSERT_TRUE(RunShell("pnmtopng " + dir.File("p.ppm") + " > " + dir.File("p.png") + " 2>/dev/null"));
  ASSERT_TRUE(RunShell("ppmtobmp " + dir.File("p.ppm") + " > " + dir.File("p.bmp") + " 2>/dev/null"));
  ASSERT_TRUE(RunShell("ppmtoilbm -24force " + dir.File("p.ppm") + " > " + dir.File("p.iff") + " 2>/dev/null"));
  struct Case {
    std::string args;
    int32_t x, y, width, height, keyColor;
    bool alpha;
  } cases[] = {
      {"\"" + dir.File("p.png") + "\"", 0, 0, 4, 3, -1, false},
      {"\"" + dir.File("p.bmp") + "\"", 0, 0, 4, 3, -1, false},
      {"\"" + dir.File("p.iff") + "\"", 0, 0, 4, 3, -1, false},
      {"\"" + dir.File("p.png") + "\", {x = 1, y = 1}", 1, 1, 3, 2, -1, false},
      {"\"" + dir.File("p.png") + "\", {x = 2, width = 1, height = 9}", 2, 0, 1, 3, -1, false},
      {"\"" + dir.File("p.png") + "\", {globalalpha = 128}", 0, 0, 4, 3, -1, true},
      {"\"" + dir.File("p.png") + "\", $100007", 0, 0, 4, 3, 0x100007, false},
      {"\"" + dir.File("p.png") + "\", {transparency = $100007}", 0, 0, 4, 3, 0x100007, false},
      {"\"" + dir.File("p.png") + "\", $100007, -1, 0", 0, 0, 4, 3, 0x100007, false},
      {"\"" + dir.File("p.png") + "\", $100007, -1", 0, 0, 4, 3, -1, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RunScript("LoadBrush(1, " + c.args + ")"), 0) << c.args;
    const zvBrush* b = FindBrush(1);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->width, c.width) << c.args;
    ASSERT_EQ(b->height, c.height) << c.args;
    EXPECT_EQ(b->keyColor, c.keyColor) << c.args;
    EXPECT_EQ(b->mask != nullptr, c.keyColor != -1) << c.args;
    ASSERT_EQ(b->alpha != nullptr, c.alpha) << c.args;
    for (int32_t y = 0; y < c.height; y++)
      for (int32_t x = 0; x < c.width; x++) {
        // Each loaded pixel is the picture's pixel shifted by the case's x and y offsets.
        EXPECT_EQ(PixelOf(b->bitmap, x, y), colour(c.x + x, c.y + y)) << c.args;
        if (c.alpha) { EXPECT_EQ(b->alpha->Planes[0][y * b->alpha->BytesPerRow + x], 128) << c.args; }
        if (b->mask != nullptr) {
          EXPECT_EQ(MaskBit(b->mask->Planes[0] + y * b->mask->BytesPerRow, x), colour(c.x + x, c.y + y) != 0x100007u);
        }
      }
  }
  // An x equal to the picture width is refused with the same code as an out-of-range brush offset.
  // By then, brush 1 from the last case has already been freed.
  ASSERT_EQ(RunScript("LoadBrush(1, \"" + dir.File("p.png") + "\", {x = 4})"), 1216);
  EXPECT_EQ(FindBrush(1), nullptr);  // the brush of the number was freed first
  EXPECT_EQ(RunScript("LoadBrush(1, \"" + dir.File("p.png") + "\", {y = -1})"), 1153);
  // The PNG made by pnmtopng here is refused when its alpha channel is asked for.
  EXPECT_EQ(RunScript("LoadBrush(1, \"" + dir.File("p.png") + "\", {loadalpha = 1})"), 1169);
  dir.Write("junk.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  EXPECT_EQ(RunScript("LoadBrush(1, \"" + dir.File("junk.png") + "\")"), 1044);
}

// The fifth argument is a flag: any number past the 32-bit range is one that
// is set, as 1 is (it was converted with undefined behaviour).
TEST_F(BrushCommands, LoadBrushTakesAHugeKeyFlagAsSet) {
  TempDir dir;
  auto colour = [](int x, int y) { return uint32_t(16 * x) << 16 | uint32_t(16 * y) << 8 | 7; };
  ASSERT_TRUE(WritePpm(dir.File("p.ppm"), 4, 3, colour));
  ASSERT_TRUE(RunShell("pnmtopng " + dir.File("p.ppm") + " > " + dir.File("p.png") + " 2>/dev/null"));
  const std::string call = "LoadBrush(1, \"" + dir.File("p.png") + "\", $100007, -1, ";
  ASSERT_EQ(RunScript(call + "1)"), 0);
  // The key colour and mask from a flag of 1 are the reference that each huge flag must match.
  const int32_t key = FindBrush(1)->keyColor;
  const std::vector<int> mask = MaskBits(1);
  for (const char* flag : {"2147483648", "4294967296", "1e300", "-1e300"}) {
    ASSERT_EQ(RunScript(call + flag + ")"), 0) << flag;
    EXPECT_EQ(FindBrush(1)->keyColor, key) << flag;
    EXPECT_EQ(MaskBits(1), mask) << flag;
  }
}

}  // namespace
