// Drawing applets through the real program: shapes, thick and antialiased
// lines and polygons on the display, read back from the dumped display, and
// the error a bad argument ends the applet with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/support/applet_fixture.h"

namespace {

class DrawApplet : public AppletTest {
 protected:
  DrawApplet() : AppletTest("draw") {}
  PlayerRun Play(const std::string& source) {
    return PlayApplet(source, {.width = 200, .height = 120, .colour = 0x102030});
  }
};

TEST_F(DrawApplet, ShapesReachTheDisplay) {
  PlayerRun run = Play(
      "SetFillStyle(#FILLCOLOR)\n"
      "Circle(10, 10, 20, #RED)\n"
      "Line(0, 100, 199, 100, #LIME, 5)\n"
      "Line(0, 110, 199, 119, #WHITE)\n"
      "SetFormStyle(16)\n"
      "Polygon(100, 10, {0, 0, 40, 0, 20, 30}, 3, #BLUE)\n"
      "Box(150, 40, 20, 10, #YELLOW, 0, 30)\n"
      "DebugPrint(ReadPixel(30, 30), ReadPixel(100, 98), ReadPixel(120, 15))\n");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, std::to_string(0xFF0000) + " " + std::to_string(0x00FF00) + " " + std::to_string(0x0000FF) + "\n");
  PnmImage p = ReadPicture("dump.png");
  ASSERT_EQ(p.width, 200);
  EXPECT_EQ(At(p, 30, 30), 0xFF0000u);   // the circle's centre
  EXPECT_EQ(At(p, 11, 11), 0x102030u);   // outside it, in its box
  EXPECT_EQ(At(p, 100, 102), 0x00FF00u);  // the 5-pixel line
  EXPECT_EQ(At(p, 100, 96), 0x102030u);
  EXPECT_EQ(At(p, 0, 110), 0xFFFFFFu);    // the thin line's ends
  EXPECT_EQ(At(p, 199, 119), 0xFFFFFFu);
  EXPECT_EQ(At(p, 160, 45), 0xFFFF00u);  // the turned box's centre
  // The antialiased polygon's slanted edges hold mixed pixels.
  int mixed = 0;
  for (int32_t y = 10; y < 40; y++)
    for (int32_t x = 100; x < 141; x++) {
      uint32_t c = At(p, x, y);
      mixed += c != 0x0000FFu && c != 0x102030u;
    }
  EXPECT_GT(mixed, 20);
}

// A circle's outline drawn with a pen wider than 255: the ring reaches half
// the pen's width beyond the circle's line. A pen no picture can hold ends
// the applet with an error instead of drawing nothing.
TEST_F(DrawApplet, ThickOutlinesAreDrawn) {
  struct Case {
    int32_t width;
    bool far;  // the pixel 180 from the centre is inside the ring
  } cases[] = {{200, false}, {256, false}, {300, true}, {1000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    PlayerRun run = PlayApplet("SetFillStyle(#FILLNONE, " + std::to_string(c.width) +
                                   ")\nCircle(150, 100, 50, #WHITE)\n",
                               {.width = 400, .height = 300, .colour = 0x102030});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    PnmImage p = Dump();
    ASSERT_EQ(p.width, 400);
    EXPECT_EQ(At(p, 200, 150), 0xFFFFFFu);  // the centre, inside the pen's reach
    EXPECT_EQ(At(p, 330, 150), 0xFFFFFFu);
    EXPECT_EQ(At(p, 327, 277), c.far ? 0xFFFFFFu : 0x102030u);
    EXPECT_EQ(At(p, 0, 0), c.width / 2 + 50 > 250 ? 0xFFFFFFu : 0x102030u);  // the corner, 250 away
  }
  PlayerRun run = PlayApplet("SetFillStyle(#FILLNONE, 20000)\nCircle(150, 100, 50, #WHITE)\n",
                             {.width = 400, .height = 300, .colour = 0x102030});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("draw.zvs"), std::string::npos) << run.output << run.errors;
}

TEST_F(DrawApplet, BadArgumentsEndTheApplet) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {{"Circle(10, 10, 0)", "Wrong usage"},
               {"Polygon(0, 0, {1, 2, \"x\", 4}, 2)", "Number expected in table argument"},
               {"ReadPixel(500, 5)", "out of range"}};
  for (const Case& c : cases) {
    PlayerRun run = Play(std::string(c.line) + "\n");
    // The report names the error and the line (DEBUGDEVICE: on standard output).
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.line << ": " << run.output << run.errors;
    EXPECT_NE(run.output.find("draw.zvs"), std::string::npos) << run.output;
  }
}

}  // namespace

namespace {

// Runs the applet built from source under prlimit with the limit given.
PlayerRun PlayLimited(const TempDir& dir, const std::string& source, const std::string& limit) {
  WriteFileBytes(dir.File("limited.zva"), SimpleApplet(source, "limited.zvs"));
  PlayerLaunch launch;
  launch.args = {dir.File("limited.zva"), "-DEBUGDEVICE", "1"};
  launch.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  launch.cwd = dir.path();
  launch.wrapper = {"/usr/bin/prlimit", limit, "--"};
  return LaunchPlayer(launch);
}

TEST(DrawModule, AShapeThatCannotBeDrawnIsAnErrorAtItsLine) {
  TempDir dir;
  // Files of at most 1 KiB: the drawing module can be put nowhere.
  PlayerRun run = PlayLimited(dir,
                              "SetFillStyle(#FILLCOLOR)\n"
                              "DebugPrint('before')\n"
                              "Polygon(100, 10, {0, 0, 40, 0, 20, 30}, 3, #BLUE)\n"
                              "DebugPrint('not reached')\n",
                              "--fsize=1024");
  EXPECT_EQ(run.output, "before\n@_zverror3:limited.zvs*Cannot open drawing module !\n") << run.errors;
}

TEST(DrawModule, AShapeShortOfDescriptorsDrawsOnceTheScriptHasClosedFiles) {
  TempDir dir;
  dir.Write("a.txt", {'a'});
  PlayerRun run = PlayLimited(dir,
                              "ExitOnError(0)\n"
                              "local n = 0\n"
                              "repeat n = n + 1 OpenFile(n, 'a.txt') until GetLastError() ~= 0\n"
                              "SetFillStyle(#FILLCOLOR)\n"
                              "Circle(10, 10, 20, #RED)\n"
                              "DebugPrint(GetLastError(), ReadPixel(30, 30))\n"
                              "for i = 1, n - 1 do CloseFile(i) end\n"
                              "ExitOnError(1)\n"
                              "Circle(10, 10, 20, #RED)\n"
                              "DebugPrint(ReadPixel(30, 30))\n",
                              "--nofile=256");
  EXPECT_EQ(run.output, "1025 0\n" + std::to_string(0xFF0000) + "\n") << run.errors;
}

}  // namespace
