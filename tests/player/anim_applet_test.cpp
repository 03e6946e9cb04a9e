// Anims through the real program: IFF ANIM files written by the test and
// animated GIFs made with ImageMagick, loaded by the script or the preload
// list, played, scaled, copied, cut from brushes, turned into brushes and
// shown as layers; the display is read back and compared pixel by pixel
// with the frames the files were made from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/support/anim_writer.h"
#include "tests/player/support/applet_fixture.h"
#include "zv_flavour.h"

namespace {

constexpr int32_t kWidth = 6, kHeight = 4, kFrames = 3;
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// The pen of the test anim's frame (from 0) at x, y: every frame differs
// from the one before in every pixel.
uint32_t Pen(int32_t frame, int32_t x, int32_t y) { return uint32_t(x + 2 * y + frame) % 4; }
uint32_t Colour(int32_t frame, int32_t x, int32_t y) { return kPalette[Pen(frame, x, y)]; }

std::vector<uint8_t> TestAnim() {
  AnimSpec spec;
  spec.first.width = kWidth;
  spec.first.height = kHeight;
  spec.first.planes = 2;
  spec.first.palette = kPalette;
  for (int32_t k = 0; k < kFrames; k++) {
    std::vector<uint32_t> pens;
    for (int32_t y = 0; y < kHeight; y++)
      for (int32_t x = 0; x < kWidth; x++) pens.push_back(Pen(k, x, y));
    if (k == 0) spec.first.pixels = pens; else spec.frames.push_back(pens);
  }
  return WriteAnim(spec);
}

// The test anim with the last delta's first plane offset pointing far
// beyond its chunk: the file opens, its last frame cannot be decoded.
std::vector<uint8_t> BrokenAnim() {
  std::vector<uint8_t> bytes = TestAnim();
  EXPECT_TRUE(BreakLastDelta(&bytes));
  return bytes;
}

class AnimApplet : public AppletTest {
 protected:
  AnimApplet() : AppletTest("anims") {}
  void SetUp() override { anim = dir.Write("a.anim", TestAnim()); }

  PlayerRun Play(const std::string& source, const std::vector<AppletPreload>& preloads = {}) {
    AppletSetup setup{.width = 32, .height = 12, .colour = 0x000000};
    if (!preloads.empty()) setup.preloads = preloads;
    return PlayApplet(source, setup);
  }
  // Every pixel of the frame drawn at x, y, each pixel scale x scale.
  static void ExpectFrame(const PnmImage& p, int32_t frame, int32_t x, int32_t y, int32_t scale,
                          const std::string& what) {
    ASSERT_EQ(p.width, 32) << what;
    for (int32_t v = 0; v < kHeight * scale && y + v < p.height; v++)
      for (int32_t u = 0; u < kWidth * scale && x + u < p.width; u++)
        ASSERT_EQ(At(p, x + u, y + v), Colour(frame, u / scale, v / scale)) << what << " at " << u << "," << v;
  }

  struct Shown {
    int32_t frame, x, y, scale;
    const char* what;
  };
  // Runs the script, expects its output, and finds each frame on the display.
  void RunAndCompare(const std::string& source, const std::string& output, const std::vector<Shown>& frames) {
    PlayerRun run = Play(source);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, output);
    PnmImage shown = ReadPicture("dump.png");
    for (const Shown& f : frames) ExpectFrame(shown, f.frame, f.x, f.y, f.scale, f.what);
  }

  std::string anim;
};

// Frames as brushes, a whole play, a scaled copy clipped at the display's
// right edge, and the errors of frames and anims that do not exist; the
// same for an anim loaded by the script and one from the preload list.
TEST_F(AnimApplet, FramesPlaysScaledCopiesAndErrors) {
  for (bool preloaded : {false, true}) {
    SCOPED_TRACE(preloaded ? "preloaded" : "loaded by the script");
    std::vector<AppletPreload> preloads;
    std::string load = "LoadAnim(1, \"" + anim + "\")\n";
    if (preloaded) {
      AppletPreload e;
      e.type = uint8_t(PreloadType::Anim);
      e.id = 1;
      e.name = anim;
      e.line = 1;
      preloads.push_back(e);
      load = "";
    }
    std::string source =
        "ExitOnError(False)\n" + load +
        "DebugPrint(GetAttribute(#ANIM, 1, #ATTRWIDTH), GetAttribute(#ANIM, 1, #ATTRHEIGHT), "
        "GetAttribute(#ANIM, 1, #ATTRNUMFRAMES), GetAttribute(#ANIM, 1, #ATTRTRANSPARENTCOLOR))\n"
        "GetAnimFrame(2, 2, 1)\nDisplayBrush(2, 0, 0)\n"
        "PlayAnim(1, 7, 0)\n"
        "ConvertToBrush(#ANIM, 1, 6, 1)\nDisplayBrush(6, 0, 6)\n"
        "CopyAnim(1, 3)\nScaleAnim(3, 12, 8)\nPlayAnim(3, 26, 2, 1, 2)\n"
        "FreeAnim(1)\nFreeBrush(2)\n"
        "GetAnimFrame(4, 1, 3)\nDebugPrint(GetAttribute(#BRUSH, 4, #ATTRWIDTH))\n"
        "GetAnimFrame(5, 4, 3)\nDebugPrint(GetLastError())\n"
        "GetAnimFrame(5, 0, 3)\nDebugPrint(GetLastError())\n"
        "PlayAnim(1, 0, 0)\nDebugPrint(GetLastError())\n"
        "PlayAnim(3, -12, 0)\nDebugPrint(GetLastError())\n"
        "CopyAnim(3, 3)\nDebugPrint(GetLastError())\n";
    PlayerRun run = Play(source, preloads);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "6 4 3 -1\n12\n1093\n1093\n1175\n1055\n1055\n");
    PnmImage shown = ReadPicture("dump.png");
    ExpectFrame(shown, 1, 0, 0, 1, "GetAnimFrame 2");
    ExpectFrame(shown, 2, 7, 0, 1, "the last frame played");
    ExpectFrame(shown, 0, 0, 6, 1, "ConvertToBrush of frame 1");
    ExpectFrame(shown, 2, 26, 2, 2, "the scaled copy, clipped");
  }
}

// After a play with layers on the anim stays as a layer showing its last
// frame; NextFrame steps it on, for anims in memory and from disk alike.
TEST_F(AnimApplet, PlayedAnimsStayAsLayersAndStepFrames) {
  for (const char* fromDisk : {"0", "1"}) {
    SCOPED_TRACE(std::string("fromdisk ") + fromDisk);
    std::string source =
        "LoadAnim(1, \"" + anim + "\", {fromdisk = " + fromDisk + "})\n"
        "EnableLayers()\nPlayAnim(1, 2, 1)\n" + Snap("last.png") +
        "NextFrame(1)\n" + Snap("first.png") +
        "NextFrame(1, 10, 4)\n"
        "DebugPrint(GetAttribute(#LAYER, 1, #ATTRCURFRAME), GetAttribute(#LAYER, 1, #ATTRNUMFRAMES))\n"
        "FreeAnim(1)\n" + Snap("freed.png");
    PlayerRun run = Play(source);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "2 3\n");
    ExpectFrame(ReadPicture("last.png"), 2, 2, 1, 1, "after the play");
    ExpectFrame(ReadPicture("first.png"), 0, 2, 1, 1, "NextFrame wraps to frame 1");
    PnmImage moved = ReadPicture("freed.png");
    ExpectFrame(moved, 1, 10, 4, 1, "moved to frame 2, the anim freed");
    EXPECT_EQ(At(moved, 2, 1), 0x000000u);
  }
}

// A load whose frames cannot all be decoded leaves no anim of that number,
// not even the one it replaced; an anim from disk cannot be copied.
TEST_F(AnimApplet, FailedLoadsLeaveNoAnim) {
  std::string broken = dir.Write("broken.anim", BrokenAnim());
  std::string source =
      "ExitOnError(False)\nLoadAnim(1, \"" + anim + "\")\n"
      "LoadAnim(1, \"" + broken + "\")\nDebugPrint(GetLastError())\n"
      "GetAttribute(#ANIM, 1, #ATTRWIDTH)\nDebugPrint(GetLastError())\n"
      "LoadAnim(2, \"" + broken + "\", {fromdisk = 1})\n"
      "GetAnimFrame(3, 2, 2)\nDebugPrint(GetLastError())\n"
      "GetAnimFrame(3, 3, 2)\nDebugPrint(GetLastError())\n"
      "CopyAnim(2, 4)\nDebugPrint(GetLastError())\n"
      "LoadAnimFrame(5, -1, \"" + anim + "\")\nDisplayBrush(5, 0, 0)\n"
      "LoadAnimFrame(6, 4, \"" + anim + "\")\nDebugPrint(GetLastError())\n"
      "DebugPrint(IsAnim(\"" + anim + "\"), IsAnim(\"" + dir.File("anims.zva") + "\"))\n";
  RunAndCompare(source, "1269\n1175\n0\n1269\n1055\n1093\n1 0\n", {{2, 0, 0, 1, "LoadAnimFrame -1"}});
}

// Frames cut out of a brush row by row, and the brush checks.
TEST_F(AnimApplet, CreateAnimCutsRowsOutOfABrush) {
  std::string source =
      "ExitOnError(False)\nLoadAnim(1, \"" + anim + "\")\n"
      // A 12 x 8 brush: frames 1 and 2 side by side, frame 3 below.
      "CreateBrush(9, 12, 8, $FFFFFF)\nSelectBrush(9)\nPlayAnim(1, 0, 0)\nDebugPrint(GetLastError())\nEndSelect()\n"
      "SelectBrush(9)\nGetAnimFrame(2, 1, 1)\nDisplayBrush(2, 0, 0)\nGetAnimFrame(2, 2, 1)\n"
      "DisplayBrush(2, 6, 0)\nGetAnimFrame(2, 3, 1)\nDisplayBrush(2, 0, 4)\nEndSelect()\n"
      "CreateAnim(5, 9, 6, 4, 3, 2)\n"
      "GetAnimFrame(3, 1, 5)\nDisplayBrush(3, 0, 0)\nGetAnimFrame(3, 2, 5)\nDisplayBrush(3, 8, 0)\n"
      "GetAnimFrame(3, 3, 5)\nDisplayBrush(3, 16, 0)\n"
      "CreateAnim(6, 9, 6, 4, 3, 3)\nDebugPrint(GetLastError())\n"
      "CreateAnim(6, 9, 6, 4, 2, 2, -1, 0)\nDebugPrint(GetLastError())\n"
      "CreateAnim(6, 9, 6, 4, 0)\nDebugPrint(GetLastError())\n"
      "CreateAnim(6, 8, 6, 4, 1)\nDebugPrint(GetLastError())\n";
  RunAndCompare(source, "1082\n1155\n1153\n1055\n1173\n",
                {{0, 0, 0, 1, "cut frame 1"}, {1, 8, 0, 1, "cut frame 2"}, {2, 16, 0, 1, "cut frame 3 from the second row"}});
}

// A from-disk anim takes its new size at once and scales each frame as it
// decodes it.
TEST_F(AnimApplet, FromDiskAnimsScaleOnUse) {
  std::string source =
      "LoadAnim(1, \"" + anim + "\", {fromdisk = 1})\nScaleAnim(1, 12, 8)\n"
      "DebugPrint(GetAttribute(#ANIM, 1, #ATTRWIDTH), GetAttribute(#ANIM, 1, #ATTRHEIGHT))\n"
      "PlayAnim(1, 0, 0)\nGetAnimFrame(2, 2, 1)\nDisplayBrush(2, 14, 0)\n";
  RunAndCompare(source, "12 8\n", {{2, 0, 0, 2, "the last frame played, scaled"}, {1, 14, 0, 2, "frame 2 as a brush, scaled"}});
}

// With a transparent colour the picture below shows where a frame has that
// colour, never an earlier frame.
TEST_F(AnimApplet, TransparentColourShowsThePictureBelow) {
  std::string source =
      "CreateBrush(9, 32, 12, $FFFFFF)\nDisplayBrush(9, 0, 0)\n"
      "LoadAnim(1, \"" + anim + "\", $000000)\n"
      "DebugPrint(GetAttribute(#ANIM, 1, #ATTRTRANSPARENTCOLOR))\nPlayAnim(1, -2, 3, 0, 2)\n";
  PlayerRun run = Play(source);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "0\n");
  PnmImage shown = ReadPicture("dump.png");
  for (int32_t y = 0; y < kHeight; y++)
    for (int32_t x = 2; x < kWidth; x++) {
      uint32_t c = Colour(kFrames - 1, x, y);
      EXPECT_EQ(At(shown, x - 2, y + 3), c == 0 ? 0xFFFFFFu : c) << x << "," << y;
    }
  EXPECT_EQ(At(shown, 4, 3), 0xFFFFFFu);
}

// Animated GIFs made by ImageMagick: every frame reaches the display (the
// os4 flavour's animation datatype reads them).
TEST_F(AnimApplet, AnimatedGifFrameByFrame) {
  std::string gif = dir.File("a.gif");
  ASSERT_TRUE(RunShell("convert -size 4x3 xc:red xc:lime xc:blue " + gif + " 2>/dev/null"));
#if defined(ZV_FLAVOUR_MORPHOS)
  // This flavour's reader knows IFF ANIM only.
  PlayerRun refused = Play("ExitOnError(False)\nLoadAnim(1, \"" + gif + "\")\nDebugPrint(GetLastError())\n");
  EXPECT_EQ(refused.output, "1063\n") << refused.errors;
  return;
#endif
  std::string source =
      "LoadAnim(1, \"" + gif + "\")\n"
      "DebugPrint(GetAttribute(#ANIM, 1, #ATTRNUMFRAMES))\n"
      "GetAnimFrame(2, 1, 1)\nDisplayBrush(2, 0, 0)\nGetAnimFrame(2, 2, 1)\nDisplayBrush(2, 4, 0)\n"
      "PlayAnim(1, 8, 0, 1, 2)\n";
  PlayerRun run = Play(source);
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "3\n");
  PnmImage shown = ReadPicture("dump.png");
  const uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int32_t k = 0; k < 3; k++)
    for (int32_t y = 0; y < 3; y++)
      for (int32_t x = 0; x < 4; x++) EXPECT_EQ(At(shown, 4 * k + x, y), expected[k]) << k << " " << x << "," << y;
  EXPECT_EQ(At(shown, 12, 0), 0x000000u);
}

}  // namespace
