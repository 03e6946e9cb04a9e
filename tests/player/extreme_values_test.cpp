// The largest and oddest numbers a script can put in the tables that commands
// read (colour lists, palettes, shape options): infinities, NaN and values
// beyond 64 bits. The command takes them by the integer-argument rule (or
// ignores a turn that is no number of degrees) and the applet goes on; the
// program never stops on them.
#include <gtest/gtest.h>

#include <string>

#include "tests/player/support/applet_fixture.h"

namespace {

class ExtremeValuesApplet : public AppletTest {
 protected:
  ExtremeValuesApplet() : AppletTest("extreme") {}
};

TEST_F(ExtremeValuesApplet, TableNumbersBeyondEveryRangeAreTakenByTheIntegerRule) {
  ASSERT_TRUE(WritePpm(dir.File("pic.ppm"), 4, 2, [](int32_t, int32_t) { return 0x00FF00u; }));
  ASSERT_TRUE(RunShell("pnmtopng " + dir.File("pic.ppm") + " > " + dir.File("pic.png") + " 2>/dev/null"));
  // A 2 x 1 brush of $102030 gets a new colour and is shown at (0, 0).
  const std::string replace = "CreateBrush(1, 2, 1, $102030) ReplaceColors(1, {$102030, ";
  const std::string show = "}) DisplayBrush(1, 0, 0) DebugPrint(GetLastError(), ReadPixel(1, 0))";
  struct Case {
    std::string line;
    std::string output;
  } cases[] = {
      // Beyond 2^32 (and infinite) a colour reads as -1 (white); below the
      // signed range and NaN as -2147483648 (black).
      {replace + "1e308" + show, "0 16777215"},
      {replace + "18446744073709551616" + show, "0 16777215"},
      {replace + "INF" + show, "0 16777215"},
      {replace + "-1e308" + show, "0 0"},
      {replace + "NAN" + show, "0 0"},
      {replace + "4294967295" + show, "0 16777215"},
      {replace + "$FF00FF" + show, "0 16711935"},
      // A palette entry beyond every range ends the list as -1 does.
      {"LoadBGPic(2, \"pic.png\", -1, {1e308, 5}) DebugPrint(GetLastError())", "0"},
      {"LoadBGPic(2, \"pic.png\", -1, {NAN, -1e308, INF}) DebugPrint(GetLastError())", "0"},
      // A turn of no number of degrees leaves the square as it is: its
      // corner stays red.
      {"SetFillStyle(#FILLCOLOR) Polygon(0, 0, {0, 0, 9, 0, 9, 9, 0, 9}, 4, #RED, {rotate = INF}) "
       "DebugPrint(GetLastError(), ReadPixel(0, 0))",
       "0 16711680"},
      {"SetFillStyle(#FILLCOLOR) Polygon(0, 0, {0, 0, 9, 0, 9, 9, 0, 9}, 4, #RED, {rotate = NAN}) "
       "DebugPrint(GetLastError(), ReadPixel(0, 0))",
       "0 16711680"},
      {"SetFillStyle(#FILLCOLOR) Polygon(0, 0, {0, 0, 9, 0, 9, 9, 0, 9}, 4, #RED, {rotate = 1e308}) "
       "DebugPrint(GetLastError())",
       "0"},
      // Points of a small polygon far beyond the coordinate range (or a
      // place that takes it there): it lies outside every picture and
      // nothing is drawn.
      {"Polygon(0, 0, {1e308, 1e308, 1e308, 1e308, 1e308, 1e308}, 3, #RED) DebugPrint(GetLastError(), ReadPixel(0, 0))",
       "0 0"},
      {"Polygon(0, 0, {-3e9, -3e9, -3e9 + 5, -3e9, -3e9, -3e9 + 5}, 3, #RED) "
       "DebugPrint(GetLastError(), ReadPixel(0, 0))",
       "0 0"},
      {"Polygon(2147483647, 0, {5, 0, 10, 0, 5, 5}, 3, #RED) DebugPrint(GetLastError(), ReadPixel(0, 0))", "0 0"},
      {"Polygon(-2147483648, 0, {-5, 0, -10, 0, -5, 5}, 3, #RED) DebugPrint(GetLastError(), ReadPixel(0, 0))", "0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PlayerRun run = PlayApplet("ExitOnError(0)\nINF = 1e308 * 10\nNAN = INF - INF\n" + c.line + "\nDebugPrint('end')\n",
                               {.width = 40, .height = 30, .colour = 0x000000});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, c.output + "\nend\n") << run.errors;
  }
}

}  // namespace

namespace {

class LongSearchApplet : public AppletTest {
 protected:
  LongSearchApplet() : AppletTest("search") {}
};

// A search for a long text that almost matches at every place of a longer
// one (a MiB of "a" and a "b", in 16 MiB of "a") ends, with regard to case
// or without: it takes time in proportion to the lengths, not to their
// product.
TEST_F(LongSearchApplet, ALongAlmostMatchingSearchEnds) {
  PlayerRun run = PlayApplet(
      "local s = \"a\"\n"
      "for i = 1, 24 do s = s .. s end\n"
      "local sub = LeftStr(s, 1048576) .. \"b\"\n"
      "DebugPrint(FindStr(s, sub), FindStr(s .. \"b\", sub), StrLen(ReplaceStr(s .. \"b\", sub, \"x\")))\n"
      "DebugPrint(FindStr(s .. \"B\", UpperStr(sub), False))\n",
      {.width = 40, .height = 30, .colour = 0x000000});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "-1 " + std::to_string((1 << 24) - (1 << 20)) + " " + std::to_string((1 << 24) - (1 << 20) + 1) +
                            "\n" + std::to_string((1 << 24) - (1 << 20)) + "\n")
      << run.errors;
}

}  // namespace
