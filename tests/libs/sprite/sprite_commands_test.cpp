// The sprite library run from scripts on a small display whose pixels the
// test reads back: frames cut from sheets, made from other objects, scaled,
// flipped and copied, compared pixel by pixel; linked sprites; the refusals;
// loading from picture files, also while preloading; attributes, collisions
// and conversion to brushes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "gfx/gfx_cache.h"
#include "gfx/pixel_format.h"
#include "gfx/plane.h"
#include "gfx/raster.h"
#include "libs/sprite/sprite_commands.h"
#include "objects/anim_store.h"
#include "objects/draw_target.h"
#include "objects/layer_store.h"
#include "objects/sprite_store.h"
#include "objects/text_objects.h"
#include "player/broker.h"
#include "tests/libs/support/library_machine.h"
#include "tests/libs/support/memory_display.h"
#include "tests/libs/support/rgb_pixels.h"
#include "tests/player/support/netpbm.h"
#include "tests/player/support/temp_dir.h"

namespace {

// The memory display is filled with this colour, so any pixel expected to show nothing compares
// against it.
constexpr uint32_t kBackground = 0x204060;

// The sheet brush: every pixel has its own colour.
uint32_t SheetColour(int32_t x, int32_t y) { return uint32_t(x * 6) << 16 | uint32_t(y * 20) << 8 | 7; }

// Fixture with a 24 x 16 memory display whose pixels the tests read back, plus the libraries the
// scripts call. TearDown frees all sprites, brushes, background pictures, anims and the graphics
// cache before closing the display.
class SpriteCommands : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    OpenLibrary("graphics");
    OpenLibrary("brush");
    OpenLibrary("bgpic");
    OpenLibrary("layers");
    OpenLibrary("sprite");
    OpenLibrary("draw");
    OpenMemoryDisplay(24, 16, kBackground, &window);
  }
  void TearDown() override {
    FreeAllSprites();
    FreeAllBrushes();
    FreeAllBGPics();
    FreeAllAnims();
    FreeGfxCache();
    CloseMemoryDisplay(window);
    LibraryMachine::TearDown();
  }

  // Reads the mask bit at column x of row y, stepping by the plane's BytesPerRow.
  static bool Bit(const zvPlane* m, int32_t x, int32_t y) { return MaskBit(m->Planes[0] + y * m->BytesPerRow, x); }
  // A brush whose pixel (x, y) is colour(x, y), with a mask and an alpha
  // channel from the predicates when given.
  template <typename C>
  static zvBrush* MakeBrush(int32_t id, int32_t width, int32_t height, C colour) {
    // The bitmap is handed to the brush record and not freed here; FindBrush returns the record so
    // callers can attach a mask or an alpha plane to it.
    zvBitmap* bm = AllocScreenBitmap(width, height);
    for (int32_t y = 0; y < height; y++)
      for (int32_t x = 0; x < width; x++) SetPixel(bm, x, y, colour(x, y));
    EXPECT_EQ(AddBrushRecord(id, width, height, nullptr, bm, -1, nullptr, nullptr), 0);
    return FindBrush(id);
  }
  template <typename M>
  static void GiveMask(zvBrush* b, M visible) {
    // The mask is hung on the brush directly, so sprites cut from this brush copy its bits along
    // with the pixels.
    b->mask = AllocMaskPlane(b->bitmap, b->width, b->height, 1);
    for (int32_t y = 0; y < b->height; y++)
      for (int32_t x = 0; x < b->width; x++) SetMaskBit(b->mask->Planes[0] + y * b->mask->BytesPerRow, x, visible(x, y));
  }
  // Reads what the display shows, as opposed to DisplayBackStore, which holds the picture under
  // any shown sprites.
  uint32_t Shown(int32_t x, int32_t y) const { return PixelOf(window, x, y); }

  zvBitmap* window = nullptr;
};

// The arguments are sprite id, source, brush id, frame width 6, frame height 4, 5 frames, 3 frames
// per row, then the sheet offset (1, 2). Frame f starts at (1 + 6 * (f % 3), 2 + 4 * (f / 3)), so
// frame 4 starts at (7, 6) and ends at (12, 9), inside the 20 x 10 sheet.
TEST_F(SpriteCommands, FramesAreCutFromTheSheetRowByRow) {
  zvBrush* sheet = MakeBrush(2, 20, 10, SheetColour);
  GiveMask(sheet, [](int32_t x, int32_t y) { return (x + 2 * y) % 3 != 0; });
  // Six arguments are not enough for a sheet.
  EXPECT_EQ(RunScript("CreateSprite(1, #BRUSH, 2, 6, 4, 5)"), ZV_ERR_WRONG_USAGE);
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2, 6, 4, 5, 3, 1, 2)"), 0);
  const zvSprite* s = FindSprite(1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->frameCount, 5);
  ASSERT_EQ(s->width, 6);
  ASSERT_EQ(s->height, 4);
  for (int32_t f = 0; f < 5; f++) {
    int32_t ox = 1 + 6 * (f % 3), oy = 2 + 4 * (f / 3);
    ASSERT_NE(s->frameMasks[f], nullptr);
    for (int32_t y = 0; y < 4; y++)
      for (int32_t x = 0; x < 6; x++) {
        ASSERT_EQ(PixelOf(s->frameBitmaps[f], x, y), SheetColour(ox + x, oy + y)) << f << " " << x << "," << y;
        ASSERT_EQ(Bit(s->frameMasks[f], x, y), (ox + x + 2 * (oy + y)) % 3 != 0) << f << " " << x << "," << y;
      }
  }
  // Frames per row below 1: all frames in one row, filling the width exactly.
  ASSERT_EQ(RunScript("CreateSprite(3, #BRUSH, 2, 5, 4, 4, 0, 0, 6)"), 0);
  EXPECT_EQ(PixelOf(FindSprite(3)->frameBitmaps[3], 4, 3), SheetColour(19, 9));
}

TEST_F(SpriteCommands, SheetAndSourceErrors) {
  MakeBrush(2, 20, 10, SheetColour);
  // Zero width or zero frames are wrong usage, and negative offsets give 1153. 7 * 3 = 21 exceeds
  // the 20-pixel width; 6 frames at 3 per row from y = 3 need rows down to 11 of 10; a width of
  // 2000000000 is also reported as a size mismatch. Anims and sprites take no sheet arguments.
  ExpectErrors({
      {"CreateSprite(1, #BRUSH, 2, 0, 4, 2, 1)", ZV_ERR_WRONG_USAGE},
      {"CreateSprite(1, #BRUSH, 2, 6, 4, 0, 1)", ZV_ERR_WRONG_USAGE},
      {"CreateSprite(1, #BRUSH, 2, 6, 4, 2, 1, -1, 0)", 1153},
      {"CreateSprite(1, #BRUSH, 2, 6, 4, 2, 1, 0, -1)", 1153},
      {"CreateSprite(1, #BRUSH, 2, 7, 4, 3, 3)", ZV_ERR_BRUSH_SIZE_MISMATCH},
      {"CreateSprite(1, #BRUSH, 2, 6, 4, 6, 3, 1, 3)", ZV_ERR_BRUSH_SIZE_MISMATCH},
      {"CreateSprite(1, #BRUSH, 2, 2000000000, 2, 3, 3)", ZV_ERR_BRUSH_SIZE_MISMATCH},
      {"CreateSprite(1, #BRUSH, 9)", 1173},
      {"CreateSprite(1, #ANIM, 9)", 1175},
      {"CreateSprite(1, #TEXTOBJECT, 9)", 1174},
      {"CreateSprite(1, #SPRITE, 9)", ZV_ERR_NO_SPRITE},
      {"CreateSprite(1, #ANIM, 9, 1)", ZV_ERR_TOO_MANY_ARGUMENTS},
      {"CreateSprite(1, #SPRITE, 9, 1)", ZV_ERR_TOO_MANY_ARGUMENTS},
      {"CreateSprite(1, #BGPIC, 1)", ZV_ERR_WRONG_USAGE},
  });
  // No failed call leaves a sprite behind.
  EXPECT_EQ(SpriteList, nullptr);
}

// A whole brush gives one frame whose bitmap and alpha are copies, and no key colour (-1). The
// anim's two frames are filled with 0x100000 * (f + 1), so frame 1 is 0x200000. A text object's
// alpha plane is copied as well.
TEST_F(SpriteCommands, WholeBrushesAnimsAndSpritesAsSources) {
  zvBrush* b = MakeBrush(2, 3, 2, SheetColour);
  b->alpha = AllocChunkyPlane(3, 2, 1);
  b->alpha->Planes[0][1] = 77;
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2)"), 0);
  const zvSprite* s = FindSprite(1);
  ASSERT_EQ(s->frameCount, 1);
  EXPECT_NE(s->frameBitmaps[0], b->bitmap);  // a copy
  EXPECT_EQ(PixelOf(s->frameBitmaps[0], 2, 1), SheetColour(2, 1));
  ASSERT_NE(s->frameAlphas[0], nullptr);
  EXPECT_EQ(s->frameAlphas[0]->Planes[0][1], 77);
  EXPECT_EQ(s->keyColor, -1);

  zvAnim* a = NewAnim(4, 2, 0);
  a->width = 2;
  a->height = 2;
  a->keyColor = -1;
  for (int32_t f = 0; f < 2; f++) {
    a->bitmaps[f] = AllocScreenBitmap(2, 2);
    FillRectRGB(a->bitmaps[f], 0, 0, 2, 2, 0x100000u * (f + 1));
  }
  LinkAnim(a);
  ASSERT_EQ(RunScript("CreateSprite(5, #ANIM, 4)"), 0);
  s = FindSprite(5);
  ASSERT_EQ(s->frameCount, 2);
  EXPECT_EQ(PixelOf(s->frameBitmaps[1], 1, 1), 0x200000u);
  EXPECT_NE(s->frameBitmaps[1], a->bitmaps[1]);

  zvTextObject* t = (zvTextObject*)calloc(1, sizeof(zvTextObject));
  t->id = 6;
  t->width = 5;
  t->height = 3;
  t->bitmap = AllocScreenBitmap(5, 3);
  FillRectRGB(t->bitmap, 0, 0, 5, 3, 0x445566);
  t->alpha = AllocChunkyPlane(5, 3, 1);
  t->alpha->Planes[0][2] = 200;
  AppendTextObject(t);
  ASSERT_EQ(RunScript("CreateSprite(7, #TEXTOBJECT, 6)"), 0);
  s = FindSprite(7);
  ASSERT_EQ(s->width, 5);
  EXPECT_EQ(PixelOf(s->frameBitmaps[0], 4, 2), 0x445566u);
  ASSERT_NE(s->frameAlphas[0], nullptr);
  EXPECT_NE(s->frameAlphas[0], t->alpha);
  EXPECT_EQ(s->frameAlphas[0]->Planes[0][2], 200);
  EXPECT_EQ(RunScript("CreateSprite(7, #TEXTOBJECT, 6, 1)"), ZV_ERR_TOO_MANY_ARGUMENTS);
  // Text objects are freed here because the fixture's TearDown does not free them.
  FreeAllTextObjects();
}

// Sprite 3 is made from sprite 2, yet it links to sprite 1, the root, and shares its frame
// bitmaps. Scaling or flipping is refused for the root and for every linked sprite. Remaking a
// sprite from itself, or from a sprite linked to it, is refused and frees nothing.
TEST_F(SpriteCommands, LinkedSpritesShareTheRootAndCannotChangeIt) {
  MakeBrush(2, 12, 4, SheetColour);
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2, 4, 4, 3, 3)\n"
                      "CreateSprite(2, #SPRITE, 1)\n"
                      "CreateSprite(3, #SPRITE, 2)\n"),
            0);
  zvSprite* root = FindSprite(1);
  EXPECT_EQ(FindSprite(2)->linkedSource, root);
  EXPECT_EQ(FindSprite(3)->linkedSource, root);  // always the root
  EXPECT_EQ(FindSprite(3)->frameBitmaps[2], root->frameBitmaps[2]);
  ExpectErrors({
      {"ScaleSprite(1, 8, 8)", ZV_ERR_SPRITE_LINKED},
      {"ScaleSprite(2, 8, 8)", ZV_ERR_SPRITE_LINKED},
      {"FlipSprite(1, 1)", ZV_ERR_SPRITE_LINKED},
      {"FlipSprite(3, 0)", ZV_ERR_SPRITE_LINKED},
      {"ScaleSprite(9, 8, 8)", ZV_ERR_NO_SPRITE},
      // A sprite made from the sprite it replaces: refused, nothing freed.
      {"CreateSprite(1, #SPRITE, 1)", ZV_ERR_WRONG_USAGE},
      {"CreateSprite(1, #SPRITE, 3)", ZV_ERR_WRONG_USAGE},
  });
  EXPECT_EQ(FindSprite(1), root);
  EXPECT_EQ(FindSprite(3)->linkedSource, root);
  // A linked sprite made again from itself stays linked to the root.
  ASSERT_EQ(RunScript("CreateSprite(2, #SPRITE, 2)"), 0);
  EXPECT_EQ(FindSprite(2)->linkedSource, root);
  // A copy of a linked sprite is independent and survives the root.
  ASSERT_EQ(RunScript("CopySprite(3, 4)\nFreeSprite(1)"), 0);
  EXPECT_EQ(FindSprite(2), nullptr);
  EXPECT_EQ(FindSprite(3), nullptr);
  const zvSprite* copy = FindSprite(4);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->linkedSource, nullptr);
  EXPECT_EQ(copy->frameCount, 3);
  EXPECT_EQ(PixelOf(copy->frameBitmaps[2], 3, 3), SheetColour(11, 3));
  // Copying a sprite onto itself is wrong usage; sprite 1 no longer exists after FreeSprite.
  ExpectErrors({{"CopySprite(4, 4)", ZV_ERR_WRONG_USAGE}, {"CopySprite(1, 5)", ZV_ERR_NO_SPRITE}});
}

TEST_F(SpriteCommands, CopyingOverTheRootOfTheSourceKeepsTheCopy) {
  MakeBrush(2, 4, 4, SheetColour);
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2)\nCreateSprite(2, #SPRITE, 1)\nCopySprite(2, 1)"), 0);
  // Sprite 1 was replaced, which freed sprite 2 that shared its frames.
  EXPECT_EQ(FindSprite(2), nullptr);
  ASSERT_NE(FindSprite(1), nullptr);
  EXPECT_EQ(PixelOf(FindSprite(1)->frameBitmaps[0], 3, 2), SheetColour(3, 2));
}

// The 4 x 2 sheet is red on the left half and blue on the right, with column 0 masked out, so
// frame 0 is red with its first column hidden and frame 1 is blue and fully visible. Doubling the
// width to 4 turns that hidden column into columns 0 and 1, hence x >= 2.
TEST_F(SpriteCommands, ScaleReplacesEveryFrame) {
  zvBrush* sheet = MakeBrush(2, 4, 2, [](int32_t x, int32_t) { return x < 2 ? 0xFF0000u : 0x0000FFu; });
  GiveMask(sheet, [](int32_t x, int32_t) { return x != 0; });
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2, 2, 2, 2, 2)\nScaleSprite(1, 4, 6)"), 0);
  zvSprite* s = FindSprite(1);
  ASSERT_EQ(s->width, 4);
  ASSERT_EQ(s->height, 6);
  for (int32_t f = 0; f < 2; f++) {
    ASSERT_EQ(s->frameBitmaps[f]->Width, 4);
    ASSERT_NE(s->frameMasks[f], nullptr);
    for (int32_t y = 0; y < 6; y++)
      for (int32_t x = 0; x < 4; x++) {
        EXPECT_EQ(PixelOf(s->frameBitmaps[f], x, y), f == 0 ? 0xFF0000u : 0x0000FFu) << f << " " << x << "," << y;
        EXPECT_EQ(Bit(s->frameMasks[f], x, y), f == 1 || x >= 2) << f << " " << x << "," << y;
      }
  }
  // Percentages, the aspect rule, and sizes that are no sizes.
  ASSERT_EQ(RunScript("ScaleSprite(1, \"50%\", #KEEPASPRAT)"), 0);
  EXPECT_EQ(FindSprite(1)->width, 2);
  EXPECT_EQ(FindSprite(1)->height, 3);
  ExpectErrors({{"ScaleSprite(1, 0, 4)", 1217},
                {"ScaleSprite(1, #KEEPASPRAT, #KEEPASPRAT)", ZV_ERR_WRONG_USAGE},
                {"ScaleSprite(1, 30000, 30000)", 1000}});
  // A failed scale leaves every frame and the size as they were, also when
  // only the last frame fails (its pixels cannot be locked).
  s = FindSprite(1);
  zvBitmap* good = s->frameBitmaps[1];
  // A planar bitmap in the last slot makes the scale fail only after frame 0 could have been
  // scaled. Frame 0 still being 2 wide shows that nothing was committed; the original bitmap is
  // put back so the fixture frees the right one.
  s->frameBitmaps[1] = AllocPlanarBitmap(2, 3, 1);
  ExpectError("ScaleSprite(1, 8, 8)", 1151);
  EXPECT_EQ(s->frameBitmaps[0]->Width, 2);
  DisposeBitmap(s->frameBitmaps[1]);
  s->frameBitmaps[1] = good;
  EXPECT_EQ(s->width, 2);
  EXPECT_EQ(s->height, 3);
  for (int32_t f = 0; f < 2; f++) {
    ASSERT_NE(s->frameBitmaps[f], nullptr);
    EXPECT_EQ(s->frameBitmaps[f]->Width, 2);
    EXPECT_EQ(PixelOf(s->frameBitmaps[f], 1, 2), f == 0 ? 0xFF0000u : 0x0000FFu);
  }
}

// Frame 1 has no mask, frame 2 a wide one: the row buffer must fit frame 2.
TEST_F(SpriteCommands, FlipMirrorsEveryFrameAndItsMask) {
  zvBrush* plain = MakeBrush(2, 40, 3, SheetColour);
  zvBrush* masked = MakeBrush(3, 40, 3, SheetColour);
  GiveMask(masked, [](int32_t x, int32_t y) { return x < 3 + y; });
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2)\nCreateSprite(9, #BRUSH, 3)"), 0);
  // Two frames: the first from the plain brush, the second from the masked.
  zvSprite* s = NewSprite(5, 40, 3, 2, -1);
  zvSprite* one = FindSprite(1);
  zvSprite* nine = FindSprite(9);
  std::swap(s->frameBitmaps[0], one->frameBitmaps[0]);
  std::swap(s->frameBitmaps[1], nine->frameBitmaps[0]);
  std::swap(s->frameMasks[1], nine->frameMasks[0]);
  LinkSprite(s);
  (void)plain;
  // Mode 1 mirrors left to right, so pixel x takes the old pixel 39 - x, and the mask follows the
  // same mapping.
  ASSERT_EQ(RunScript("FlipSprite(5, 1)"), 0);
  for (int32_t y = 0; y < 3; y++)
    for (int32_t x = 0; x < 40; x++) {
      ASSERT_EQ(PixelOf(s->frameBitmaps[0], x, y), SheetColour(39 - x, y));
      ASSERT_EQ(PixelOf(s->frameBitmaps[1], x, y), SheetColour(39 - x, y));
      ASSERT_EQ(Bit(s->frameMasks[1], x, y), 39 - x < 3 + y) << x << "," << y;
    }
  // Mode 0 mirrors top to bottom on top of the earlier flip, so row y now holds the original row 2
  // - y, still mirrored in x.
  ASSERT_EQ(RunScript("FlipSprite(5, 0)"), 0);
  for (int32_t y = 0; y < 3; y++)
    for (int32_t x = 0; x < 40; x++) {
      ASSERT_EQ(PixelOf(s->frameBitmaps[1], x, y), SheetColour(39 - x, 2 - y));
      ASSERT_EQ(Bit(s->frameMasks[1], x, y), 39 - x < 3 + (2 - y));
    }
}

TEST_F(SpriteCommands, ShownSpritesRefuseChangesAndTheTargetRefusesSprites) {
  MakeBrush(2, 4, 4, SheetColour);
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2)\nCreateSprite(2, #BRUSH, 2)\nDisplaySprite(1, 2, 2)"), 0);
  // A sprite on screen cannot be scaled or flipped, and layers cannot be enabled while one is
  // shown. Frame 2 is out of range because sprites cut from a whole brush have a single frame.
  ExpectErrors({
      {"ScaleSprite(1, 8, 8)", ZV_ERR_SPRITE_ON_SCREEN},
      {"FlipSprite(1, 1)", ZV_ERR_SPRITE_ON_SCREEN},
      {"RemoveSprite(2)", ZV_ERR_SPRITE_NOT_SHOWN},
      {"RemoveSprite(7)", ZV_ERR_NO_SPRITE},
      {"DisplaySprite(7, 0, 0)", ZV_ERR_NO_SPRITE},
      {"DisplaySprite(1, 0, 0, 2)", ZV_ERR_FRAME_RANGE},
      {"EnableLayers()", ZV_ERR_REMOVE_SPRITES},
  });
  // With layers on, or with a brush selected, sprites are refused.
  struct Case {
    const char* setup;
    const char* command;
    int32_t code;
  } cases[] = {
      {"EnableLayers()", "DisplaySprite(2, 0, 0)", ZV_ERR_LAYERS_ON},
      {"EnableLayers()", "RemoveSprites()", ZV_ERR_LAYERS_ON},
      {"SelectBrush(2)", "DisplaySprite(2, 0, 0)", ZV_ERR_BRUSH_SELECTED},
      {"SelectMask(2)", "RemoveSprite(2)", ZV_ERR_MASK_SELECTED},
      {"SelectAlphaChannel(2)", "RemoveSprites(1)", ZV_ERR_ALPHA_SELECTED},
  };
  MakeBrush(3, 4, 4, SheetColour);
  // All sprites are taken off first, so that the EnableLayers setup below succeeds.
  ASSERT_EQ(RunScript("RemoveSprites()"), 0);
  for (const Case& c : cases) {
    // Selecting and leaving brush 3 first puts each case on the main window before its setup
    // changes the target.
    ASSERT_EQ(RunScript(std::string("SelectBrush(3)\nEndSelect()\n") + c.setup), 0) << c.setup;
    EXPECT_EQ(RunScript(c.command), c.code) << c.command;
    LeaveSelect();
    // layersOn is reset directly so the next case starts with layers off.
    DrawTarget.layersOn = 0;
  }
  EXPECT_EQ(FindBGPic(1)->sprites, nullptr);
}

// FreeSprite works in any target: the sprite leaves the display, which is
// redrawn as the display, not as the selected mask.
TEST_F(SpriteCommands, FreeingAShownSpriteWhileAMaskIsSelected) {
  MakeBrush(2, 4, 4, [](int32_t, int32_t) { return 0xAA0000u; });
  MakeBrush(3, 4, 4, [](int32_t, int32_t) { return 0x00BB00u; });
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2)\nDisplaySprite(1, 5, 5)\nSelectMask(3)\nFreeSprite(1)"), 0);
  // The 6 x 6 square covers the 4 x 4 sprite at (5, 5) plus a one-pixel border, all of which must
  // show the background again.
  for (int32_t y = 4; y < 10; y++)
    for (int32_t x = 4; x < 10; x++) ASSERT_EQ(Shown(x, y), kBackground) << x << "," << y;
  // FreeSprite leaves the selected mask as the current target.
  EXPECT_EQ(DrawTarget.targetKind, OBJ_MASK);
  EXPECT_EQ(CurrentTarget, FindBrush(3)->targetRecord);
  LeaveSelect();
}

// Points, lines and Cls on the display with a sprite shown: a point on the
// sprite's visible pixels is not drawn, a line under it leaves it on top,
// Cls takes it off.
TEST_F(SpriteCommands, DrawCommandsAroundASprite) {
  zvBrush* b = MakeBrush(2, 4, 4, [](int32_t, int32_t) { return 0xAA0000u; });
  GiveMask(b, [](int32_t x, int32_t) { return x != 0; });
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2)\nDisplaySprite(1, 5, 5)\n"
                      "Plot(5, 6, $FFFFFF)\nPlot(6, 6, $FFFFFF)\nLine(0, 8, 23, 8, $00FF00)"),
            0);
  // Column 0 of the sprite, screen x = 5, is masked out, so the point shows and also lands in the
  // back store. At (6, 6) the sprite is visible, so neither the screen nor the back store changes.
  EXPECT_EQ(Shown(5, 6), 0xFFFFFFu);  // the sprite's transparent column
  EXPECT_EQ(PixelOf(DisplayBackStore, 5, 6), 0xFFFFFFu);
  EXPECT_EQ(Shown(6, 6), 0xAA0000u);
  EXPECT_EQ(PixelOf(DisplayBackStore, 6, 6), kBackground);  // not drawn at all
  // The line at y = 8 reaches the back store along its whole length, but the sprite is drawn again
  // on top at x = 6 to 8.
  EXPECT_EQ(Shown(7, 8), 0xAA0000u);  // the sprite over the line
  EXPECT_EQ(Shown(5, 8), 0x00FF00u);
  EXPECT_EQ(Shown(20, 8), 0x00FF00u);
  EXPECT_EQ(PixelOf(DisplayBackStore, 7, 8), 0x00FF00u);
  ASSERT_EQ(RunScript("Cls()"), 0);
  EXPECT_EQ(FindBGPic(1)->sprites, nullptr);
  EXPECT_EQ(Shown(7, 7), kBackground);
  EXPECT_EQ(PixelOf(DisplayBackStore, 7, 8), kBackground);
}

TEST_F(SpriteCommands, ScriptsShowStepMoveAndRemoveSprites) {
  MakeBrush(2, 8, 2, [](int32_t x, int32_t) { return x < 4 ? 0xAA0000u : 0x00BB00u; });
  // The first DisplaySprite without a frame shows frame 1; showing it again at the same place
  // steps to frame 2, which is green.
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2, 4, 2, 2, 2)\nDisplaySprite(1, 1, 1)\nDisplaySprite(1, 1, 1)"), 0);
  EXPECT_EQ(Shown(1, 1), 0x00BB00u);  // the second frame
  // #RIGHT and #BOTTOM put the 4 x 2 frame at (24 - 4, 16 - 2) = (20, 14), so it covers x 20 to 23
  // and y 14 to 15.
  ASSERT_EQ(RunScript("DisplaySprite(1, #RIGHT, #BOTTOM, 1)"), 0);
  EXPECT_EQ(Shown(1, 1), kBackground);
  EXPECT_EQ(Shown(20, 14), 0xAA0000u);
  EXPECT_EQ(Shown(23, 15), 0xAA0000u);
  ExpectCases({
      {"GetAttribute(#SPRITE, 1, #ATTRXPOS)", ZNum(20)},
      {"GetAttribute(#SPRITE, 1, #ATTRYPOS)", ZNum(14)},
      {"GetAttribute(#SPRITE, 1, #ATTRCURFRAME)", ZNum(1)},
      {"GetAttribute(#SPRITE, 1, #ATTRNUMFRAMES)", ZNum(2)},
      {"GetAttribute(#SPRITE, 1, #ATTRWIDTH)", ZNum(4)},
      {"GetAttribute(#SPRITE, 1, #ATTRONSCREEN)", ZNum(1)},
      {"GetAttribute(#SPRITE, 1, #ATTRHASMASK)", ZNum(0)},
      {"GetAttribute(#SPRITE, 1, #ATTRTRANSPARENTCOLOR)", ZNum(-1)},
  });
  // Drawing under the sprite leaves it on top.
  MakeBrush(3, 24, 16, [](int32_t, int32_t) { return 0x123456u; });
  // The brush fills the whole display, and the sprite is redrawn over it; removing the sprite
  // shows the brush's pixels underneath.
  ASSERT_EQ(RunScript("DisplayBrush(3, 0, 0)"), 0);
  EXPECT_EQ(Shown(21, 15), 0xAA0000u);
  EXPECT_EQ(Shown(0, 0), 0x123456u);
  ASSERT_EQ(RunScript("RemoveSprite(1)"), 0);
  EXPECT_EQ(Shown(21, 15), 0x123456u);
  ExpectCases({{"GetAttribute(#SPRITE, 1, #ATTRONSCREEN)", ZNum(0)}});
  // Position and frame attributes are only defined while the sprite is shown.
  ExpectErrors({{"GetAttribute(#SPRITE, 1, #ATTRXPOS)", ZV_ERR_SPRITE_NOT_SHOWN},
                {"GetAttribute(#SPRITE, 1, #ATTRCURFRAME)", ZV_ERR_SPRITE_NOT_SHOWN},
                {"GetAttribute(#SPRITE, 8, #ATTRWIDTH)", ZV_ERR_NO_SPRITE}});
  // RemoveSprites(1) keeps the pixels, RemoveSprites() restores the picture.
  ASSERT_EQ(RunScript("DisplaySprite(1, 0, 0, 2)\nRemoveSprites(1)"), 0);
  EXPECT_EQ(Shown(0, 0), 0x00BB00u);
  EXPECT_EQ(PixelOf(DisplayBackStore, 0, 0), 0x00BB00u);
  ASSERT_EQ(RunScript("DisplaySprite(1, 10, 0, 1)\nRemoveSprites()"), 0);
  EXPECT_EQ(Shown(10, 0), 0x123456u);
  EXPECT_EQ(FindBGPic(1)->sprites, nullptr);
}

TEST_F(SpriteCommands, CollisionAndConversionUseTheFrameShown) {
  zvBrush* b = MakeBrush(2, 8, 4, [](int32_t x, int32_t) { return x < 4 ? 0xAA0000u : 0x00BB00u; });
  // Only column 0 of each 4 x 4 frame is visible.
  GiveMask(b, [](int32_t x, int32_t) { return x % 4 == 0; });  // one column per frame
  ASSERT_EQ(RunScript("CreateSprite(1, #BRUSH, 2, 4, 4, 2, 2)\nCreateSprite(2, #BRUSH, 2, 4, 4, 2, 2)"), 0);
  ExpectErrors({{"Collision(#SPRITE, 1, 2)", ZV_ERR_SPRITE_NOT_SHOWN}});
  ASSERT_EQ(RunScript("DisplaySprite(1, 0, 0)\nDisplaySprite(2, 3, 0)"), 0);
  // Sprite 1's visible column is at x = 0 and sprite 2's at x = 3. The boxes share column 3, but
  // no visible pixels overlap.
  ExpectCases({{"Collision(#SPRITE, 1, 2)", ZNum(0)}});  // boxes overlap, pixels do not
  ASSERT_EQ(RunScript("DisplaySprite(2, 0, 2)"), 0);
  // Showing sprite 2 again steps it to frame 2 and moves its visible column to x = 0, rows 2 to 3,
  // which overlaps sprite 1's column.
  ExpectCases({{"Collision(#SPRITE, 1, 2)", ZNum(1)}});
  // The last argument selects frame 2, the green one; frame 3 does not exist and gives 1093.
  ASSERT_EQ(RunScript("ConvertToBrush(#SPRITE, 1, 5, 2)"), 0);
  const zvBrush* c = FindBrush(5);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PixelOf(c->bitmap, 1, 1), 0x00BB00u);
  ExpectErrors({{"ConvertToBrush(#SPRITE, 1, 6, 3)", 1093}, {"ConvertToBrush(#SPRITE, 8, 6, 1)", ZV_ERR_NO_SPRITE}});
}

TEST_F(SpriteCommands, LoadSpriteWholeOrAsASheet) {
  TempDir dir;
  // An 8 x 4 picture: red 16x, green 16y.
  auto colour = [](int x, int y) { return uint32_t(16 * x) << 16 | uint32_t(16 * y) << 8 | 7; };
  ASSERT_TRUE(WritePpm(dir.File("p.ppm"), 8, 4, colour));
  ASSERT_TRUE(RunShell("pnmtopng " + dir.File("p.ppm") + " > " + dir.File("p.png") + " 2>/dev/null"));
  std::string file = "\"" + dir.File("p.png") + "\"";

  // $100007 is colour(1, 0): red 16, green 0, blue 7. So pixel (1, 0) is masked out and its
  // neighbour (2, 0) stays visible.
  ASSERT_EQ(RunScript("LoadSprite(1, " + file + ", {transparency = $100007})"), 0);
  const zvSprite* s = FindSprite(1);
  ASSERT_EQ(s->frameCount, 1);
  ASSERT_EQ(s->width, 8);
  EXPECT_EQ(s->keyColor, 0x100007);
  ASSERT_NE(s->frameMasks[0], nullptr);
  EXPECT_FALSE(Bit(s->frameMasks[0], 1, 0));
  EXPECT_TRUE(Bit(s->frameMasks[0], 2, 0));

  // Frame f starts at (1 + 3 * (f % 2), 1 + f / 2), so frame 3 covers x 4 to 6 of row 2, inside
  // the 8-pixel width.
  ASSERT_EQ(RunScript("LoadSprite(1, " + file + ", {x = 1, y = 1, width = 3, height = 1, frames = 4, fpr = 2})"), 0);
  s = FindSprite(1);
  ASSERT_EQ(s->frameCount, 4);
  for (int32_t f = 0; f < 4; f++)
    for (int32_t x = 0; x < 3; x++)
      EXPECT_EQ(PixelOf(s->frameBitmaps[f], x, 0), colour(1 + 3 * (f % 2) + x, 1 + f / 2)) << f;

  // A non-table option gives the table error, and transparency together with loadalpha gives 1222.
  // 3 frames per row of width 3 need 9 of the 8 columns, and a missing file gives 1045.
  const std::pair<std::string, int32_t> errors[] = {
      {"LoadSprite(1, " + file + ", 5)", ZV_ERR_TABLE_EXPECTED},
      {"LoadSprite(1, " + file + ", {transparency = 0, loadalpha = 1})", 1222},
      {"LoadSprite(1, " + file + ", {width = 3, height = 1, frames = 4, fpr = 3})", ZV_ERR_BRUSH_SIZE_MISMATCH},
      {"LoadSprite(1, \"" + dir.File("none.png") + "\")", 1045},
  };
  for (const auto& e : errors) ExpectError(e.first, e.second);
  // Each load frees the old sprite 1 first, so after the failed loads it is gone.
  EXPECT_EQ(FindSprite(1), nullptr);  // freed before each load
}

// While preloading the frames stay ARGB pictures until the display exists.
TEST_F(SpriteCommands, PreloadedSpritesKeepPicturesUntilRealised) {
  TempDir dir;
  // The only magenta pixel, (3, 1), falls in the second 2 x 2 frame at its pixel (1, 1).
  ASSERT_TRUE(WritePpm(dir.File("p.ppm"), 4, 2, [](int32_t x, int32_t y) { return x == 3 && y == 1 ? 0xFF00FFu : 0x0A141Eu; }));
  ASSERT_TRUE(RunShell("pnmtopng " + dir.File("p.ppm") + " > " + dir.File("p.png") + " 2>/dev/null"));
  zvBroker.PreloadingFlag = 1;
  // The first load stores its picture under cache key "k", and the second load succeeds from that
  // key although the test creates no file named "none".
  ASSERT_EQ(RunScript("LoadSprite(1, \"" + dir.File("p.png") + "\", {transparency = $FF00FF, width = 2, height = 2, "
                      "frames = 2, fpr = 2, cache = \"k\"})\n"
                      "LoadSprite(2, \"none\", {cachedload = \"k\"})"),
            0);
  zvBroker.PreloadingFlag = 0;
  zvSprite* sheet = FindSprite(1);
  zvSprite* whole = FindSprite(2);
  ASSERT_EQ(sheet->frameCount, 2);
  EXPECT_EQ(sheet->frameBitmaps[1], nullptr);
  ASSERT_NE(sheet->framePictures[1], nullptr);
  ASSERT_NE(whole->framePictures[0], nullptr);
  // RealizeDeferredSprites turns each kept picture into a frame bitmap and mask and clears the
  // picture pointer. The cached whole picture becomes a 4-pixel-wide frame.
  ASSERT_EQ(RealizeDeferredSprites(), 0);
  ASSERT_NE(sheet->frameMasks[1], nullptr);
  EXPECT_EQ(PixelOf(sheet->frameBitmaps[1], 0, 0), 0x0A141Eu);
  EXPECT_FALSE(Bit(sheet->frameMasks[1], 1, 1));  // pixel (3, 1) of the picture
  EXPECT_TRUE(Bit(sheet->frameMasks[1], 0, 1));
  EXPECT_EQ(sheet->framePictures[1], nullptr);
  EXPECT_EQ(whole->width, 4);
  EXPECT_NE(whole->frameBitmaps[0], nullptr);
}

}  // namespace
