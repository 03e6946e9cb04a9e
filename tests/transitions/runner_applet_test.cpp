// The transitionfx commands through the real program: applets compiled at
// test time run on the virtual clock; the frame log counts the frames and the
// dumped display is compared pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/support/applet_fixture.h"

namespace {

// Fixture that compiles and plays a script in the real player. Each Play call is a separate run,
// so state never carries from one call to the next. FrameCount and Dump read back the most recent
// run.
class TransitionApplet : public AppletTest {
 protected:
  // The name is what the player reports as the script file, "fx.zvs", and the expected error text
  // in the screen-size test depends on it.
  TransitionApplet() : AppletTest("fx") {}
  // Plays on a 40x30 display cleared to 0x000040, which is why the tests expect that value
  // wherever nothing was drawn. The seed goes in through ZV_SEED so that random effects and random
  // parameters repeat from run to run. The frame log must be on for FrameCount to have anything to
  // count.
  PlayerRun Play(const std::string& source, int32_t width = 40, int32_t height = 30, int32_t seed = 5) {
    // Width and height are narrowed to int16_t; every size used here (at most 160) fits.
    return PlayApplet(source, {.width = int16_t(width), .height = int16_t(height), .colour = 0x000040,
                               .env = {"ZV_SEED=" + std::to_string(seed)}, .frameLog = true});
  }
  // Plays source and returns the dumped display and the frame count.
  PnmImage PlayDump(const std::string& source, int32_t* frames, int32_t width = 40, int32_t height = 30,
                    int32_t seed = 5) {
    // The run is always dumped and counted, even when the checks below fail, so callers still get
    // a picture to compare.
    PlayerRun run = Play(source, width, height, seed);
    // A nonzero status or any printed text fails the case. Scripts passed here are expected to run
    // silently.
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "") << source;
    *frames = FrameCount();
    // The dump comes from the run just played, not from an earlier one.
    return Dump();
  }
  // Whether two dumps are equal pixel by pixel.
  static ::testing::AssertionResult SamePicture(const PnmImage& a, const PnmImage& b) {
    // Sizes are checked first so that the pixel loop never reads past the smaller image.
    if (a.width != b.width || a.height != b.height)
      return ::testing::AssertionFailure() << a.width << "x" << a.height << " vs " << b.width << "x" << b.height;
    // Rows are scanned top to bottom and stops at the first differing pixel, reporting its
    // position and both colours in hex.
    for (int32_t y = 0; y < a.height; y++)
      for (int32_t x = 0; x < a.width; x++)
        if (At(a, x, y) != At(b, x, y))
          return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << At(a, x, y)
                                               << " vs " << At(b, x, y);
    return ::testing::AssertionSuccess();
  }
};

// SCROLLWEST and SCROLLLEFT must print the same value, which shows they are two names for one
// effect id.
TEST_F(TransitionApplet, TheEffectConstantsAreScriptConstants) {
  PlayerRun run = Play(
      "DebugPrint(#HSTRIPES)\nDebugPrint(#SCROLLWEST)\nDebugPrint(#SCROLLLEFT)\nDebugPrint(#SCROLLSOUTH)\n"
      "DebugPrint(#SUN)\nDebugPrint(#DISSOLVE)\nDebugPrint(#RANDOMEFFECT)\nDebugPrint(#RANDOMPARAMETER)\n");
  ASSERT_EQ(run.status, 0) << run.errors;
  // One line per DebugPrint, in the order of the script: HSTRIPES, SCROLLWEST, SCROLLLEFT,
  // SCROLLSOUTH, SUN, DISSOLVE, RANDOMEFFECT, RANDOMPARAMETER.
  EXPECT_EQ(run.output, "0\n47\n47\n50\n114\n139\n140\n-1\n");
}

// Each source is a fresh run that must print its message and draw no frame. Argument, lookup,
// range and state checks therefore all happen before any effect starts.
TEST_F(TransitionApplet, ErrorsAreReportedWithTheirMessages) {
  struct Case {
    std::string source;
    std::string message;
  } cases[] = {
      {"DisplayTransitionFX()\n", "Not enough arguments!"},
      {"DisplayTransitionFX(1, 0, -1, -1, 5)\n", "Too many arguments for this function!"},
      {"DisplayBrushFX(1, \"left\", 0)\n", "Number expected in argument 2!"},
      {"EnableLayers()\nShowLayerFX({})\n", "String or number expected in argument 1!"},
      {"DisplayTransitionFX(9)\n", "Could not find BGPic 9!"},
      {"DisplayBrushFX(9, 0, 0)\n", "Could not find brush 9!"},
      {"DisplayTextObjectFX(9, 0, 0)\n", "Could not find text object 9!"},
      {"DisplayBGPicPartFX(9, 0, 0, 5, 5)\n", "Could not find BGPic 9!"},
      {"DisplayBGPicPartFX(1, -5, 0, 5, 5)\n", "Negative coordinates are not allowed here!"},
      {"DisplayBGPicPartFX(1, 0, 30, 5, 5)\n", "Specified coordinates are out of range!"},
      {"DisplayBGPicPartFX(1, 0, 0, 0, 5)\n", "Wrong usage/parameters for this command!"},
      {"DisplayTransitionFX(1, 113)\n", "Wrong usage/parameters for this command!"},
      {"ShowLayerFX(1)\n", "This function requires enabled layers!"},
      {"UndoFX(#BRUSH, 3)\n", "This function requires enabled layers!"},
      {"EnableLayers()\nUndoFX(#BRUSH, 3)\n", "Requested object not found!"},
      {"EnableLayers()\nHideLayerFX(2)\n", "Specified layer is out of range!"},
      {"EnableLayers()\nRemoveLayerFX(\"nobody\")\n", "Specified layer is out of range!"},
      {"CreateBrush(1, 4, 4, $FF0000)\nCreateBrush(2, 4, 4)\nSelectBrush(1)\nDisplayBrushFX(2, 0, 0)\n",
       "This command cannot be used when SelectBrush() is active!"},
      {"CreateBGPic(2, 40, 30)\nEnableLayers()\nSelectBGPic(2)\nDisplayTransitionFX(1)\n",
       "This command cannot be used when SelectBGPic() is active!"},
  };
  // A substring match is used, so any prefix the player adds around the message does not matter.
  for (const Case& c : cases) {
    PlayerRun run = Play(c.source);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.source << "gave: " << run.output;
    // Zero frames even for the cases that pass argument parsing and fail later, such as effect 113
    // or a layer out of range.
    EXPECT_EQ(FrameCount(), 0) << c.source;
  }
}

// Both brushes land entirely off the 40x30 display: one at x 50, one at #LEFTOUT. Each is still
// added as a layer, but no frame is drawn.
TEST_F(TransitionApplet, ABrushOffTheDisplayIsRecordedAtOnce) {
  PlayerRun run = Play(
      "CreateBrush(1, 6, 6, $FF0000)\nEnableLayers()\n"
      "DisplayBrushFX(1, 50, 2, #HSTRIPES)\nDisplayBrushFX(1, #LEFTOUT, 2)\n"
      "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  // Both off-display brushes count as layers.
  EXPECT_EQ(run.output, "2\n");
  EXPECT_EQ(FrameCount(), 0);
}

// A picture part placed near the ends of the 32-bit range plays every
// effect without a sum of its position overflowing (the player is built
// with UBSan here): as many frames as just beside the display, nothing
// shown, and the layers keep the positions given.
TEST_F(TransitionApplet, APicturePartFarOffTheDisplayPlaysEveryEffectUnseen) {
  // Builds one script from four positions. For every effect 0..139 except 113, it shows the 16x16
  // part four times at (ps[i], ps[3 - i]), with speed 50. That gives 139 × 4 = 556 parts, then
  // prints the layer count and dumps the layers.
  auto source = [](const std::string& positions) {
    return "CreateBGPic(2, 16, 16, $FFFFFF)\nEnableLayers()\nps = {" + positions + "}\n"
           "for e = 0, 139 do\n  if e ~= 113 then\n    for i = 0, 3 do\n"
           "      DisplayBGPicPartFX(2, 0, 0, 16, 16, e, 50, -1, ps[i], ps[3 - i])\n"
           "    end\n  end\nend\n"
           "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\nDumpLayers()\n";
  };
  // Frame counts from a run just beside the display and a run near the 32-bit limits.
  int32_t nearFrames = 0, farFrames = 0;
  // x 40 is just past the right edge of the 40 wide display, y 30 just past the bottom, and -16
  // puts the 16 pixel part just past the left or top edge.
  PlayerRun nearRun = Play(source("40, -16, 30, -16"));
  ASSERT_EQ(nearRun.status, 0) << nearRun.output << nearRun.errors;
  nearFrames = FrameCount();
  PlayerRun run = Play(source("2147483647, -2147483648, 2147483600, -2147483600"));
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  farFrames = FrameCount();
  // The near run draws more frames than there are effects, so the far run has real frame work to
  // match.
  EXPECT_GT(nearFrames, 139);
  // Equal counts show that positions near the limits take the same steps as positions just off the
  // display, rather than stopping early or looping differently.
  EXPECT_EQ(farFrames, nearFrames);
  // 139 effects × 4 calls = 556 layers.
  EXPECT_EQ(run.output.substr(0, 4), "556\n");
  // The first four layers come from effect 0 and keep their positions unchanged: layer 1 is
  // (ps[0], ps[3]), layer 2 is (ps[1], ps[2]), and so on, with the table indexed from 0.
  EXPECT_NE(run.output.find("(1) BGPICPART - X: 2147483647 - Y: -2147483600 - Width: 16 - Height: 16\n"
                            "(2) BGPICPART - X: -2147483648 - Y: 2147483600 - Width: 16 - Height: 16\n"
                            "(3) BGPICPART - X: 2147483600 - Y: -2147483648 - Width: 16 - Height: 16\n"
                            "(4) BGPICPART - X: -2147483600 - Y: 2147483647 - Width: 16 - Height: 16\n"),
            std::string::npos)
      << run.output.substr(0, 400);
  // Not one pixel of the white part reached the display.
  PnmImage shown = Dump();
  for (int32_t y = 0; y < shown.height; y++)
    for (int32_t x = 0; x < shown.width; x++) ASSERT_EQ(At(shown, x, y), 0x000040u) << x << "," << y;
}

TEST_F(TransitionApplet, ScrollEffectsMoveThePictureAndTheLayers) {
  // SCROLLWEST is SCROLLLEFT: picture 2 slides in from the left, then is
  // displayed; the temporary brush is gone. Layer 1 leaves through the top.
  PlayerRun run = Play(
      "CreateBGPic(2, 40, 30, $00FF00)\n"
      "DisplayTransitionFX(2, #SCROLLWEST, 10)\n"
      "DebugPrint(\"shown\")\n"
      "CreateBrush(1, 6, 6, $FF0000)\nEnableLayers()\nDisplayBrush(1, 10, 10)\n"
      "HideLayerFX(1, #SCROLLTOP, 4)\n"
      "DebugPrint(GetAttribute(#LAYER, 1, #ATTRVISIBLE))\n"
      "FreeBrush(12131213)\n");
  // "shown" prints only after the scroll finishes. The 0 that follows is layer 1's visible
  // attribute after HideLayerFX.
  EXPECT_NE(run.output.find("shown\n0\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Could not find brush 12131213!"), std::string::npos) << run.output;
  // 40 pixels at 10 a frame, then 16 pixels (from y 10 to -6) at 4.
  EXPECT_EQ(FrameCount(), 4 + 4);
  // The layer has left and the green picture fills the display, so the red brush left no pixels
  // behind.
  PnmImage end = Dump();
  ASSERT_EQ(end.width, 40);
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 40; x++) ASSERT_EQ(At(end, x, y), 0x00FF00u) << x << "," << y;
}

// The first run checks that resizing happens before the effect is validated. The second checks a
// successful scroll at the new size.
TEST_F(TransitionApplet, APictureOfAnotherSizeResizesTheDisplayFirst) {
  // Effect 113 fails after the preparation: the display keeps the new size.
  PlayerRun run = Play("CreateBGPic(2, 24, 16, $00FF00)\nDisplayTransitionFX(2, 113)\n");
  // Effect 113 is refused, yet the display has already changed to the picture's 24x16.
  EXPECT_NE(run.output.find("Wrong usage"), std::string::npos) << run.output;
  PnmImage end = Dump();
  EXPECT_EQ(end.width, 24);
  EXPECT_EQ(end.height, 16);
  // The old dark blue background is still shown, because the failed effect never drew the green
  // picture.
  EXPECT_EQ(At(end, 3, 3), 0x000040u) << "the old picture, scaled to the new size";
  // A new run. This time the scroll plays, and the green picture ends up shown at the new size.
  run = Play("CreateBGPic(2, 24, 16, $00FF00)\nDisplayTransitionFX(2, #SCROLLBOTTOM)\n");
  ASSERT_EQ(run.status, 0) << run.output;
  end = Dump();
  EXPECT_EQ(end.width, 24);
  EXPECT_EQ(At(end, 3, 3), 0x00FF00u);
}

// A picture larger than the screen is refused as DisplayBGPic refuses it,
// by every path, with the display, its clip region and double buffering
// left as they were.
TEST_F(TransitionApplet, APictureTheScreenCannotShowIsRefusedBeforeAnythingChanges) {
  // With ExitOnError(False), both the crossfade and the scroll path store their error instead of
  // stopping the script. The Box afterwards shows that the 10x10 clip region still applies. With
  // ExitOnError(True), the third path stops the script with the full message.
  PlayerRun run = Play("ExitOnError(False)\nCreateBGPic(3, 4000, 3000, $FF0000)\n"
                       "CreateClipRegion(1, #BOX, 0, 0, 10, 10)\nSetClipRegion(1)\n"
                       "DisplayTransitionFX(3, #CROSSFADE)\nDebugPrint(GetLastError())\n"
                       "DisplayTransitionFX(3, #SCROLLWEST, 5)\nDebugPrint(GetLastError())\n"
                       "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRWIDTH), GetAttribute(#DISPLAY, 0, #ATTRHEIGHT))\n"
                       "SetFillStyle(#FILLCOLOR)\nBox(0, 0, 40, 30, $00FF00)\nExitOnError(True)\n"
                       "DisplayTransitionFX(3, #HSTRANGEPUSH)\n");
  // Both refused paths report the same code, the display is still 40x30, and the last line is the
  // stopping error.
  EXPECT_EQ(run.output, "1085\n1085\n40 30\n@_zverror13:fx.zvs*Unable to change display size to 4000x3000 !\n")
      << run.errors;
  // No path drew a frame before refusing.
  EXPECT_EQ(FrameCount(), 0);
  PnmImage end = Dump();
  ASSERT_EQ(end.width, 40);
  ASSERT_EQ(end.height, 30);
  // Only the 10x10 corner inside the clip region is green; the rest of the 40x30 box was clipped.
  for (int32_t y = 0; y < 30; y++)
    for (int32_t x = 0; x < 40; x++)
      ASSERT_EQ(At(end, x, y), x < 10 && y < 10 ? 0x00FF00u : 0x000040u) << "the box inside the region: " << x << ","
                                                                          << y;
  // Double buffering is begun before the refused transition. Flip and EndDoubleBuffer then succeed
  // only if buffering is still active.
  run = Play("ExitOnError(False)\nCreateBGPic(3, 4000, 3000)\nBeginDoubleBuffer()\nDisplayTransitionFX(3)\n"
             "ExitOnError(True)\nFlip()\nEndDoubleBuffer()\n");
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  // No error from Flip or EndDoubleBuffer, so the refusal did not end double buffering.
  EXPECT_EQ(run.output, "");
}

TEST_F(TransitionApplet, FractionalArgumentsAreTruncated) {
  // Brush 1 slides in from the left to (12, 5): 18 pixels at 4 a frame
  // (4.9 read as 4), then layer 1 of brush 1 leaves through the top.
  PlayerRun run = Play(
      "CreateBrush(1, 6, 6, $FF0000)\nCreateBrush(2, 6, 6, $00FF00)\n"
      "DisplayBrushFX(1, 12.9, 5.5, 47.9, 4.9)\n"
      "EnableLayers()\nDisplayBrush(2, 30, 20)\nDisplayBrush(2, 0, 20)\n"
      "UndoFX(#BRUSH, 2.7, #SCROLLBOTTOM, 10, -1, 2.2)\n"
      "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRLAYERS), GetAttribute(#LAYER, 1, #ATTRXPOS))\n");
  // After the undo, one layer remains.
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  // The remaining layer is the one at x 0, so the layer removed is brush 2's layer at (30, 20).
  EXPECT_EQ(run.output, "1 0\n") << "the second-topmost layer of brush 2 went";
  // 18 pixels at 4 a frame takes 5 frames (4, 8, 12, 16, 18). The undo scroll at speed 10 moves
  // the 6 high layer from y 20 out past the bottom of the 30 high display, which is 10 pixels in 1
  // frame.
  EXPECT_EQ(FrameCount(), 5 + 1);
  PnmImage end = Dump();
  // The brush's corner is at x 12 and not 13, so 12.9 was cut rather than rounded.
  EXPECT_EQ(At(end, 12, 5), 0xFF0000u);
  EXPECT_EQ(At(end, 11, 5), 0x000040u);
  // (17, 10) is the brush's last pixel: 12 + 5 and 5 + 5.
  EXPECT_EQ(At(end, 17, 10), 0xFF0000u);
  // Where the removed layer was, the background shows again.
  EXPECT_EQ(At(end, 30, 20), 0x000040u);
  // The other brush 2 layer at (0, 20) remains.
  EXPECT_EQ(At(end, 0, 20), 0x00FF00u);
}

// A picture with no two neighbouring pixels alike: a gradient with a brush
// of another gradient drawn into it.
const char* kPicture2 =
    "CreateGradientBGPic(5, 0, $FF0000, $0000FF, 160, 100)\nBGPicToBrush(5, 6)\n"
    "CreateGradientBGPic(3, 1, $00FF00, $FFFFFF, 30, 20)\nBGPicToBrush(3, 4)\n"
    "SelectBrush(6)\nDisplayBrush(4, 20, 30)\nEndSelect()\nBrushToBGPic(6, 2)\n";

// Each case plays the effect and a plain command that shows the same object with no effect. The
// two end pictures must match pixel for pixel, over a picture where any one pixel out of place
// would show.
TEST_F(TransitionApplet, EffectsEndWithTheObjectInPlacePixelForPixel) {
  // withEffect and reference are each appended to kPicture2 and played as separate runs.
  struct Case {
    std::string withEffect, reference;
    int32_t frames;  // -1: not checked here
  } cases[] = {
      // 160 columns, 5 a frame (speed 4 draws s + 1).
      {"DisplayTransitionFX(2, #REVEALLEFT, 4)\n", "DisplayBGPic(2)\n", 32},
      // An explicit nil is effect 0.
      {"DisplayTransitionFX(2, Nil)\n", "DisplayBGPic(2)\n", -1},
      {"DisplayBGPicPartFX(2, 10, 20, 100, 50, #VCLOSECURTAIN)\n", "DisplayBGPicPart(2, 10, 20, 100, 50)\n", -1},
      // The part at (10, 20) shown at (10, 20) with a random effect.
      {"DisplayBGPicPartFX(2, 10, 20, 100, 50)\n", "DisplayBGPicPart(2, 10, 20, 100, 50)\n", -1},
      // Taken with picture 2's layers: a layer of its own picture.
      {"EnableLayers()\nSelectBGPic(2)\nDisplayBrush(4, 15, 25)\nEndSelect()\n"
       "DisplayBGPicPartFX(2, 10, 20, 100, 50, #BARS, -1, -1, 0, 0, 1)\nFreeBrush(4)\nFreeBGPic(2)\n",
       "EnableLayers()\nSelectBGPic(2)\nDisplayBrush(4, 15, 25)\nEndSelect()\n"
       "DisplayBGPicPart(2, 10, 20, 100, 50, 0, 0, 1)\n", -1},
      {"DisplayBGPicPartFX(2, 10, 20, 100, 50, #RECTNORTH, -1, -1, #RIGHT, 0)\n",
       "DisplayBGPicPart(2, 10, 20, 100, 50, 60, 0)\n", -1},
      {"DisplayBrushFX(4, #CENTER, #BOTTOM, #HBLINDS16, #SLOWSPEED)\n", "DisplayBrush(4, #CENTER, #BOTTOM)\n", -1},
      {"CreateTextObject(1, \"Hi there\")\nDisplayTextObjectFX(1, 7, 9, #REVEALTOP, 2)\n",
       "CreateTextObject(1, \"Hi there\")\nDisplayTextObject(1, 7, 9)\n", -1},
      {"EnableLayers()\nDisplayBrush(4, 5, 5)\nDisplayBrush(4, 50, 5)\nUndoFX(#BRUSH, 4, #RECTCENTER)\n",
       "EnableLayers()\nDisplayBrush(4, 5, 5)\n", -1},
      {"EnableLayers()\nDisplayBrush(4, 5, 5)\nHideLayerFX(1, #VOPENCURTAIN)\n", "", -1},
      // Effects that read the old picture: the snapshot of the area or of
      // the whole display.
      {"DisplayTransitionFX(2, #PUSHLEFT, #FASTSPEED)\n", "DisplayBGPic(2)\n", -1},
      {"DisplayTransitionFX(2, #STAR)\n", "DisplayBGPic(2)\n", -1},
      {"DisplayBrushFX(4, 140, -5, #CLOCKWIPE)\n", "DisplayBrush(4, 140, -5)\n", -1},
      {"EnableLayers()\nDisplayBrush(4, -10, 90)\nHideLayerFX(1, #SUN)\n", "", -1},
      {"EnableLayers()\nDisplayBrush(4, 60, 40)\nDisplayBrush(4, 70, 50)\nRemoveLayerFX(2, #VFLOWLEFT)\n",
       "EnableLayers()\nDisplayBrush(4, 60, 40)\n", -1},
      // A part layer plays with its graphics cut to its rectangle.
      {"EnableLayers()\nDisplayBGPicPart(2, 10, 20, 60, 40, 5, 5)\nHideLayer(1)\nShowLayerFX(1, #VFLOWRIGHT)\n",
       "EnableLayers()\nDisplayBGPicPart(2, 10, 20, 60, 40, 5, 5)\n", -1},
      {"EnableLayers()\nDisplayBGPicPart(2, 10, 20, 60, 40, 5, 5)\nHideLayer(1)\nShowLayerFX(1, #RECTSOUTH)\n",
       "EnableLayers()\nDisplayBGPicPart(2, 10, 20, 60, 40, 5, 5)\n", -1},
      // Masked text: flattened for DISSOLVE, scaled with its mask for the
      // stretch and the fade.
      {"CreateTextObject(1, \"Hi there\")\nDisplayTextObjectFX(1, 30, 40, #DISSOLVE)\n",
       "CreateTextObject(1, \"Hi there\")\nDisplayTextObject(1, 30, 40)\n", -1},
      {"CreateTextObject(1, \"Hi there\")\nDisplayTextObjectFX(1, 30, 40, #STRETCHLEFT)\n",
       "CreateTextObject(1, \"Hi there\")\nDisplayTextObject(1, 30, 40)\n", -1},
      {"CreateTextObject(1, \"Hi there\")\nDisplayTextObjectFX(1, 30, 40, #FADE)\n",
       "CreateTextObject(1, \"Hi there\")\nDisplayTextObject(1, 30, 40)\n", -1},
      {"DisplayTransitionFX(2, #ZOOMOUT)\n", "DisplayBGPic(2)\n", -1},
      {"DisplayTransitionFX(2, #WATER2)\n", "DisplayBGPic(2)\n", -1},
      {"EnableLayers()\nDisplayBrush(4, 100, 60)\nRemoveLayerFX(1, #CROSSFADE)\n", "", -1},
      {"EnableLayers()\nDisplayBrush(4, 100, 60)\nHideLayerFX(1, #PUZZLE)\n", "", -1},
      // 20 rows: the even ones, the odd ones, one frame more.
      {"EnableLayers()\nDisplayBrush(4, 5, 5)\nRemoveLayerFX(1, #HLINES)\n", "", 21},
  };
  // Each case costs two full player runs at 160x100.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withEffect);
    int32_t frames = 0, referenceFrames = 0;
    // Adding a std::string to the const char* builds the whole script for this case.
    PnmImage played = PlayDump(kPicture2 + c.withEffect, &frames, 160, 100);
    PnmImage reference = PlayDump(kPicture2 + c.reference, &referenceFrames, 160, 100);
    EXPECT_TRUE(SamePicture(played, reference));
    // The plain command must draw no frame, so any frames counted come from the effect alone.
    EXPECT_EQ(referenceFrames, 0);
    // More than one frame, so the effect really stepped rather than jumping to the end picture.
    EXPECT_GT(frames, 1);
    if (c.frames >= 0) { EXPECT_EQ(frames, c.frames); }
  }
}

// Print moves the cursor past the left margin of 10. Then a new picture is displayed with an
// effect. The cursor and margins must start over at the picture's corner and full width.
TEST_F(TransitionApplet, ANewPictureStartsTheTextCursorAtItsCorner) {
  PlayerRun run = Play(std::string(kPicture2) +
                           "SetMargins(10, 60)\nNPrint(\"one\")\nPrint(\"two\")\n"
                           "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRCURSORX) > 10)\n"
                           "DisplayTransitionFX(2, #REVEALRIGHT, 20)\n"
                           "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRCURSORX), GetAttribute(#DISPLAY, 0, #ATTRCURSORY))\n"
                           "Print(\"twelve chars\")\n"
                           "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRCURSORY))\n",
                       160, 100);
  // The first 1 confirms the cursor had moved. "0 0" is the cursor after the transition. The last
  // 0 shows that printing twelve characters stayed on the first line.
  EXPECT_EQ(run.output, "1\n0 0\n0\n") << "the margins are 0 and the new width - 1 again: no wrap";
}

// The effect ends double buffering before it plays, so the Flip afterwards fails. The end picture
// still matches a plain DisplayBrush.
TEST_F(TransitionApplet, AnEffectEndsDoubleBufferingFirst) {
  PlayerRun run = Play(std::string(kPicture2) + "BeginDoubleBuffer()\nDisplayBrushFX(4, 3, 4, #REVEALLEFT)\nFlip()\n",
                       160, 100);
  EXPECT_NE(run.output.find("Double buffering mode is not currently active!"), std::string::npos) << run.output;
  // Frames were drawn even though double buffering had been begun.
  EXPECT_GT(FrameCount(), 1);
  PnmImage played = Dump();
  int32_t frames = 0;
  PnmImage reference = PlayDump(std::string(kPicture2) + "DisplayBrush(4, 3, 4)\n", &frames, 160, 100);
  EXPECT_TRUE(SamePicture(played, reference));
}

// Seeds 1 to 6 are played, one run each, so that several different effects are drawn.
TEST_F(TransitionApplet, RandomEffectsEndWithTheObjectInPlace) {
  // DisplayTransitionFX with one argument and UndoFX with two draw their
  // effect; whichever it is, the picture is shown, the layer is gone.
  int32_t frames = 0;
  // The end picture every random DisplayTransitionFX must reach.
  PnmImage picture = PlayDump(std::string(kPicture2) + "DisplayBGPic(2)\n", &frames, 160, 100);
  // The end picture after undoing the second brush 4 layer: only the one at (5, 5) remains.
  PnmImage undone = PlayDump(std::string(kPicture2) + "EnableLayers()\nDisplayBrush(4, 5, 5)\n", &frames, 160, 100);
  for (int32_t seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    EXPECT_TRUE(SamePicture(PlayDump(std::string(kPicture2) + "DisplayTransitionFX(2)\n", &frames, 160, 100, seed),
                            picture));
    // Greater than 0 rather than 1, since some drawn effects may take only one frame.
    EXPECT_GT(frames, 0);
    // UndoFX(#BRUSH, 4) with no effect draws one at random and removes the later brush 4 layer at
    // (60, 30).
    EXPECT_TRUE(SamePicture(PlayDump(std::string(kPicture2) +
                                         "EnableLayers()\nDisplayBrush(4, 5, 5)\nDisplayBrush(4, 60, 30)\n"
                                         "UndoFX(#BRUSH, 4)\n",
                                     &frames, 160, 100, seed),
                            undone));
  }
}

// For a brush, ZOOMIN is replaced by HSTRIPES. The whole frame logs of the two runs must be
// identical text.
TEST_F(TransitionApplet, WholePictureEffectsPlayHStripesForABrush) {
  // The same frames, hash for hash, as HSTRIPES itself (the random stripe
  // height comes from the same seed).
  std::string setup = std::string(kPicture2);
  PlayerRun run = Play(setup + "DisplayBrushFX(4, #CENTER, #CENTER, #ZOOMIN)\n", 160, 100);
  ASSERT_EQ(run.status, 0) << run.output;
  // The log is read before the next run writes over it.
  std::string zoomIn = ReadFileText(dir.File("frames.log"));
  run = Play(setup + "DisplayBrushFX(4, #CENTER, #CENTER, #HSTRIPES)\n", 160, 100);
  ASSERT_EQ(run.status, 0) << run.output;
  // Both runs use the default seed 5, so the random stripe height is the same in both.
  EXPECT_EQ(zoomIn, ReadFileText(dir.File("frames.log")));
  EXPECT_GT(FrameCount(), 1);
}

// The input ends the run during a slow REVEALLEFT. "after" must never print, and the frame count
// must fall short of a full play.
TEST_F(TransitionApplet, AQuitDuringAnEffectStopsTheScriptAfterIt) {
  std::string source = std::string(kPicture2) + "DisplayTransitionFX(2, #REVEALLEFT, 1)\nDebugPrint(\"after\")\n";
  // The display is not dumped; only the output and the frame log are checked.
  PlayerRun run = PlayApplet(source, {.width = 160, .height = 100, .input = "50 close\n", .frameLog = true,
                                      .dumpDisplay = false});
  EXPECT_EQ(run.output, "");
  EXPECT_GT(FrameCount(), 0);
  // At speed 1 the effect draws 2 columns a frame, so a full play of 160 columns takes 80 frames.
  // Any count below that means the effect was cut off.
  EXPECT_LT(FrameCount(), 80) << "160 columns at 2 a frame, cut short";
}

}  // namespace
