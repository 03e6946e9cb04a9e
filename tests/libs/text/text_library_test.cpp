// The text library through the real program: applets print, wrap, align
// and style text with the built-in 8 x 8 font and save snapshots, which are
// read back and checked against boxes worked out from the font's metrics
// (8 pixels advance, 8 rows, baseline 6; a line's picture is one row
// taller than the font): every pixel outside a text's box
// keeps the background, and the box holds the text's colours only. Line
// input is fed by an input script on the virtual clock.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/player/support/applet_fixture.h"

namespace {

const uint32_t kBackground = 0x000040;

struct Box {
  int32_t x, y, w, h;
  bool Holds(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

class TextLibrary : public AppletTest {
 protected:
  TextLibrary() : AppletTest("text") {}
  // Runs source on a display of w x h in the background colour; input, when
  // given, is the input script. Standard output comes back.
  PlayerRun Play(const std::string& source, int16_t w = 160, int16_t h = 80, const std::string& input = "") {
    return PlayApplet(source, {.width = w, .height = h, .colour = kBackground, .input = input, .dumpDisplay = false});
  }
  std::string Shot(const std::string& name) { return Snap(name, "#SNAPDISPLAY"); }
};

// Outside the boxes only background; inside, only the allowed colours, and
// each colour of `required` at least once in the boxes.
void ExpectBoxes(const PnmImage& p, const std::vector<Box>& boxes, const std::set<uint32_t>& allowed,
                 const std::set<uint32_t>& required, const std::string& what) {
  std::set<uint32_t> seen;
  for (int32_t y = 0; y < p.height; y++)
    for (int32_t x = 0; x < p.width; x++) {
      uint32_t c = AppletTest::At(p, x, y);
      bool inside = false;
      for (const Box& b : boxes) inside = inside || b.Holds(x, y);
      if (!inside) {
        ASSERT_EQ(c, kBackground) << what << ": outside at " << x << "," << y;
      } else {
        ASSERT_TRUE(c == kBackground || allowed.count(c)) << what << ": colour " << std::hex << c << std::dec
                                                          << " at " << x << "," << y;
        seen.insert(c);
      }
    }
  for (uint32_t c : required) EXPECT_TRUE(seen.count(c)) << what << ": no pixel of " << std::hex << c;
}

std::string Cursor() {
  return "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRCURSORX), GetAttribute(#DISPLAY, 0, #ATTRCURSORY))\n";
}

TEST_F(TextLibrary, PrintingMovesTheCursorByTheFontsMetrics) {
  struct Case {
    const char* script;
    const char* cursor;  // x y after it
  } cases[] = {
      {"Print(\"abc\")", "24 0"},
      {"Print(\"\")", "0 0"},
      {"Print(\"a\", 1, \"b\")", "40 0"},  // "a 1 b"
      {"NPrint(\"abc\")", "0 8"},
      {"NPrint(\"a\")\nPrint(\"bc\")", "16 8"},
      {"Locate(40, 16)\nPrint(\"[b]ab[/b]\")", "56 16"},  // tags take no room
      {"Locate(5000, 3)", "0 3"},                          // right of the right margin
      {"SetMargins(16, 500)\nLocate(8, 9)", "16 9"},      // left of the left margin
      {"SetMargins(16, 500)", "16 0"},
      {"SetMargins(-5, 55)\nPrint(\"abcd efgh\")", "32 8"},  // 7 columns: the second word wraps
      {"AddTab(100, 40, 100)\nPrint(\"a\\tb\\tc\\td\")", "8 8"},  // 40, 100, 100; none after 108: a new line
      {"AddTab(40)\nResetTabs()\nAddTab(24)\nPrint(\"a\\tb\")", "32 0"},
  };
  for (const Case& c : cases) {
    PlayerRun run = Play(std::string(c.script) + "\n" + Cursor());
    EXPECT_EQ(run.output, std::string(c.cursor) + "\n") << c.script;
    EXPECT_EQ(run.errors, "") << c.script;
  }
}

TEST_F(TextLibrary, MeasuresWithTheCurrentStyle) {
  struct Case {
    const char* style;
    const char* extent;  // minx maxx miny maxy width height of "ab"
  } cases[] = {
      {"", "0 15 -6 7 16 8"},
      {"SetFontStyle(#BOLD)", "0 16 -6 7 16 8"},
      {"SetFontStyle(#EDGE, $FF, 3)", "-3 18 -9 10 16 8"},
      {"SetFontStyle(#EDGE, $FF, 3, 5)", "-3 18 -9 10 16 8"},  // the fourth argument is ignored
      {"SetFontStyle(#SHADOW)", "0 19 -6 11 16 8"},           // 4 pixels south-east
      {"SetFontStyle(#SHADOW, 0, 2, #SHDWWEST)", "-2 15 -6 7 16 8"},
      {"SetFontStyle(#SHADOW, 0, 2, #SHDWNORTH)", "0 15 -8 7 16 8"},
      {"SetFontStyle(#BOLD)\nSetFontStyle(#NORMAL, 7)", "0 15 -6 7 16 8"},
      {"SetFontStyle(#BOLD)\nSetFont(\"TOPAZ.Font\", 8)", "0 15 -6 7 16 8"},  // same font: style reset
      {"SetFontStyle(#SHADOW, 0, 2, #SHDWWEST)\nSetFontStyle(#NORMAL)\nSetFontStyle(#SHADOW)",
       "-2 15 -6 7 16 8"},  // the shadow's settings stay
  };
  for (const Case& c : cases) {
    PlayerRun run = Play(std::string(c.style) +
                         "\nlocal e = TextExtent(\"ab\")\n"
                         "DebugPrint(e.minx, e.maxx, e.miny, e.maxy, e.width, e.height)\n"
                         "DebugPrint(TextWidth(\"[b]\"), TextHeight(\"\"))\n");
    EXPECT_EQ(run.output, std::string(c.extent) + "\n24 8\n") << c.style;  // tags are measured as text
    EXPECT_EQ(run.errors, "") << c.style;
  }
}

TEST_F(TextLibrary, RefusalsNameTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"SetFontStyle(#SHADOW, 0, 0)", "Wrong usage/parameters for this command!\nRead the documentation!"},
      {"SetFontStyle(#SHADOW, 0, 65)", "Wrong usage/parameters for this command!\nRead the documentation!"},
      {"SetFontStyle(#EDGE, 0, 9)", "Wrong usage/parameters for this command!\nRead the documentation!"},
      {"SetFontStyle(#SHADOW | #BOLD, 0)", "Too many arguments for this function!"},
      {"SetFontStyle(#BOLD, 0)", "Too many arguments for this function!"},
      {"SetMargins(10, 10)", "Wrong usage/parameters for this command!\nRead the documentation!"},
      // Clamped to the 160-pixel display the right margin is 159.
      {"SetMargins(200, 5000)", "Wrong usage/parameters for this command!\nRead the documentation!"},
      {"AddTab(-1)", "Negative coordinates are not allowed here!"},
      {"for i = 1, 32 do AddTab(i) end AddTab(0)", "Internal limit encountered! Contact the author..."},
      {"Print()", "Not enough arguments!"},
      {"FreeTextObject(3)", "Could not find text object 3!"},
      {"DisplayTextObject(4, 0, 0)", "Could not find text object 4!"},
      {"CreateTextObject(1, \"  \")", "Cannot create empty text objects!"},
      {"CreateTextObject(1, \"[b][u][/u][/b]\")", "Cannot create empty text objects!"},
      {"SetFont(\"nosuch.font\", 8)", "nosuch.font"},
  };
  for (const Case& c : cases) {
    PlayerRun run = Play(std::string(c.script) + "\n");
    EXPECT_EQ(run.output.rfind("@_zverror1:text.zvs*", 0), 0u) << c.script << ": " << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.script << ": " << run.output;
  }
}

TEST_F(TextLibrary, StateLeftByAFailedCommand) {
  // AddTab keeps the stop before the failing one (24) and adds none after it
  // (64): the second tab finds no stop. A failed SetMargins moves nothing; a
  // failed SetFont leaves the default font current.
  PlayerRun run = Play(
      "ExitOnError(False)\nAddTab(24, -1, 64)\nLocate(8, 8)\nSetMargins(159, 900)\n"
      "SetFont(\"nosuch.font\", 8)\nPrint(\"\\tx\\ty\")\n" + Cursor() +
      "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRFONTNAME), GetAttribute(#DISPLAY, 0, #ATTRFONTSIZE))\n");
  EXPECT_EQ(run.output, "8 16\ntopaz.font 8\n") << run.errors;
}

TEST_F(TextLibrary, TextStaysInsideItsBox) {
  const uint32_t yellow = 0xFFFF00, red = 0xFF0000, blue = 0x0000FF;
  struct Case {
    std::string script;
    std::vector<Box> boxes;
    std::set<uint32_t> colours;
  } cases[] = {
      {"Locate(8, 16)\nPrint(\"Hello\")", {{8, 16, 40, 8}}, {yellow}},
      {"NPrint(\"ab\")\nPrint(\"cde\")", {{0, 0, 16, 8}, {0, 8, 24, 8}}, {yellow}},
      {"TextOut(#CENTER, 30, \"abcd\")", {{64, 30, 32, 8}}, {yellow}},
      {"TextOut(#RIGHT, #BOTTOM, \"abc\")", {{136, 71, 24, 9}}, {yellow}},
      // Wrapped into 40 pixels and right-aligned: "ab" then "cdef".
      {"TextOut(10, 10, \"ab cdef\", #RIGHT, 40)", {{26, 10, 16, 8}, {10, 18, 32, 8}}, {yellow}},
      {"SetFontStyle(#SHADOW, $FF0000, 3, #SHDWSOUTH)\nTextOut(20, 20, \"ab\")", {{20, 20, 16, 11}}, {yellow, red}},
      {"SetFontStyle(#EDGE, $0000FF, 1)\nTextOut(20, 20, \"ab\")", {{19, 19, 18, 10}}, {yellow, blue}},
      {"SetFontStyle(#BOLD)\nTextOut(4, 4, \"ab\")", {{4, 4, 17, 8}}, {yellow}},
      {"TextOut(4, 4, \"a[color=$FF0000]b[/color]\")", {{4, 4, 8, 8}, {12, 4, 8, 8}}, {yellow, red}},
      // A second object under the same number replaces the first.
      {"CreateTextObject(2, \"abcdef\")\nCreateTextObject(2, \"ab\")\nDisplayTextObject(2, 0, 0)",
       {{0, 0, 16, 8}},
       {yellow}},
      {"CreateTextObject(1, \"abc\")\nDisplayTextObject(1, 50, 60)\nDisplayTextObject(1, #RIGHT, 0)\n"
       "DebugPrint(GetAttribute(#TEXTOBJECT, 1, #ATTRWIDTH), GetAttribute(#TEXTOBJECT, 1, #ATTRHEIGHT))\n"
       "FreeTextObject(1)",
       {{50, 60, 24, 8}, {136, 0, 24, 8}},
       {yellow}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "s" + std::to_string(n++) + ".png";
    PlayerRun run = Play("SetFontColor($FFFF00)\n" + c.script + "\n" + Shot(name));
    EXPECT_EQ(run.errors, "") << c.script;
    EXPECT_EQ(run.output.find("@_zverror"), std::string::npos) << c.script << ": " << run.output;
    PnmImage p = ReadPicture(name);
    ASSERT_EQ(p.width, 160);
    ASSERT_EQ(p.height, 80);
    ExpectBoxes(p, c.boxes, c.colours, c.colours, c.script);
  }
}

TEST_F(TextLibrary, UnderlineAndTransparentColours) {
  // The underline fills the whole width of its run on one row; an invisible
  // font colour draws nothing.
  PlayerRun run = Play("SetFontColor($FFFF00)\nSetFontStyle(#UNDERLINED)\nTextOut(0, 0, \"ab\")\n"
                       "SetFontStyle(#NORMAL)\nSetFontColor($FF00FF00)\nTextOut(0, 20, \"ab\")\n" + Shot("u.png"));
  EXPECT_EQ(run.errors, "");
  PnmImage p = ReadPicture("u.png");
  ExpectBoxes(p, {{0, 0, 16, 8}}, {0xFFFF00}, {0xFFFF00}, "underline");
  int full = 0;
  for (int32_t y = 0; y < 8; y++) {
    int row = 0;
    for (int32_t x = 0; x < 16; x++) row += AppletTest::At(p, x, y) == 0xFFFF00;
    full += row == 16;
  }
  EXPECT_EQ(full, 1);
}

// Input scripts: each character typed through a text event; keys by name.
std::string Keys(const std::vector<std::string>& lines) {
  std::string s;
  int t = 10;
  for (const std::string& l : lines) {
    if (l.rfind("key ", 0) == 0) {
      s += std::to_string(t) + " " + l + " down\n" + std::to_string(t + 1) + " " + l + " up\n";
    } else {
      s += std::to_string(t) + " text " + l + "\n";
    }
    t += 10;
  }
  return s;
}

TEST_F(TextLibrary, InKeyStrReadsALine) {
  struct Case {
    const char* call;
    std::vector<std::string> keys;
    const char* result;  // [text] cursor x y
  } cases[] = {
      {"InKeyStr(#ALL)", {"Ab c!", "key RETURN"}, "[Ab c!] 56 8"},
      {"InKeyStr(#ALL)", {"xyz", "key BACKSPACE", "key BACKSPACE", "q", "key ENTER"}, "[xq] 32 8"},
      {"InKeyStr(#ALL)", {"key BACKSPACE", "key RETURN"}, "[] 16 8"},
      {"InKeyStr(#ALL, 3)", {"abcdef", "key BACKSPACE", "g", "key RETURN"}, "[abg] 40 8"},
      {"InKeyStr(#NUMERICAL)", {"1 a2", "key SPACE", "3", "key RETURN"}, "[123] 40 8"},
      {"InKeyStr(#HEXNUMERICAL)", {"fG0x9", "key RETURN"}, "[f09] 40 8"},
      {"InKeyStr(#ALPHABETICAL)", {"a1", "key SPACE", "b", "key TAB", "key RETURN"}, "[a b ] 48 8"},
      {"InKeyStr(#ALPHANUMERICAL)", {"a1-b", "key RETURN"}, "[a1b] 40 8"},
      {"InKeyStr(99)", {"abc", "key RETURN"}, "[] 16 8"},
      {"InKeyStr(#ALL, 0, True)", {"pw", "key RETURN"}, "[pw] 32 8"},
      {"InKeyStr(#ALL)", {"[b]x", "key RETURN"}, "[[b]x] 48 8"},  // tags are typed text
  };
  for (const Case& c : cases) {
    PlayerRun run = Play("Locate(16, 8)\nlocal s = " + std::string(c.call) + "\nDebugPrint(\"[\" .. s .. \"]\", " +
                             "GetAttribute(#DISPLAY, 0, #ATTRCURSORX), GetAttribute(#DISPLAY, 0, #ATTRCURSORY))\n",
                         160, 80, Keys(c.keys));
    EXPECT_EQ(run.output, std::string(c.result) + "\n") << c.call;
    EXPECT_EQ(run.errors, "") << c.call;
  }
}

TEST_F(TextLibrary, InKeyStrEndsByItselfAfter1024Characters) {
  // Batches of 100 keys (the event queue holds 256 entries); no RETURN.
  std::vector<std::string> keys;
  for (int b = 0; b < 11; b++) keys.push_back(std::string(100, char('a' + b)));
  PlayerRun run = Play("local s = InKeyStr(#ALL)\nDebugPrint(StrLen(s), MidStr(s, 1020, 10))\n", 160, 80, Keys(keys));
  EXPECT_EQ(run.output, "1024 kkkk\n");
  EXPECT_EQ(run.errors, "");
}

// The display after an input equals the display after printing its result
// at the same place: backspaces put back exactly what their echoes covered,
// also over text drawn before, and the password form shows stars. A typed
// space echoes nothing (print mode trims trailing spaces), so taking it back
// takes back no layer: text printed before stays.
TEST_F(TextLibrary, InKeyStrLeavesOnlyTheLinePrintedOnce) {
  struct Case {
    const char* call;
    std::vector<std::string> keys;
    const char* printed;
  } cases[] = {
      {"InKeyStr(#ALL)", {"abc", "key BACKSPACE", "key BACKSPACE", "key BACKSPACE", "key RETURN"}, ""},
      {"InKeyStr(#ALL)", {"WWW", "key BACKSPACE", "key BACKSPACE", "i", "key RETURN"}, "Wi"},
      {"InKeyStr(#ALL, 0, True)", {"secret", "key BACKSPACE", "key RETURN"}, "*****"},
      {"InKeyStr(#ALL)", {"a b", "key BACKSPACE", "key BACKSPACE", "key BACKSPACE", "key RETURN"}, ""},
      {"InKeyStr(#ALL)", {"x", "key SPACE", "key SPACE", "key BACKSPACE", "key RETURN"}, "x "},
      {"InKeyStr(#ALL)", {"key SPACE", "key RETURN"}, " "},
  };
  const std::string before = "SetFontColor($FF0000)\nLocate(100, 40)\nPrint(\"P\")\n"
                             "SetFontColor($00FF00)\nTextOut(8, 8, \"########\")\nSetFontColor($FFFFFF)\nLocate(12, 8)\n";
  const std::string layers = "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n";
  // With layers on, the text is layers: each echo is taken back as its layer,
  // and the layers left are those of the text printed once.
  for (const char* start : {"", "EnableLayers()\n"}) {
    for (const Case& c : cases) {
      PlayerRun typedRun = Play(start + before + "local s = " + c.call + "\n" + Snap("typed.png") + layers,
                                160, 80, Keys(c.keys));
      PlayerRun printedRun =
          Play(start + before + "Print(\"" + c.printed + "\")\n" + Snap("printed.png") + layers);
      EXPECT_EQ(typedRun.output, printedRun.output) << start << c.call;
      PnmImage typed = ReadPicture("typed.png"), printed = ReadPicture("printed.png");
      ASSERT_EQ(typed.pixels.size(), printed.pixels.size()) << c.call;
      for (size_t i = 0; i < typed.pixels.size(); i++)
        ASSERT_EQ(typed.pixels[i], printed.pixels[i]) << start << c.call << ": pixel " << i % 160 << "," << i / 160;
    }
  }
}

// Text printed with layers on is a layer of its own: shown, hidden and shown
// again with the layer commands.
TEST_F(TextLibrary, PrintedTextIsALayerWithLayersOn) {
  PlayerRun run = Play("EnableLayers()\nSetFontColor($FFFFFF)\nLocate(0, 0)\nPrint(\"ab\")\n" + Snap("shown.png") +
                           "TextOut(40, 0, \"c\")\nDebugPrint(GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n"
                           "HideLayer(1)\n" + Snap("hidden.png"),
                       160, 80);
  EXPECT_EQ(run.output, "2\n") << run.errors;
  PnmImage shown = ReadPicture("shown.png"), hidden = ReadPicture("hidden.png");
  ExpectBoxes(shown, {{0, 0, 16, 8}}, {0xFFFFFF}, {0xFFFFFF}, "printed");
  ExpectBoxes(hidden, {{40, 0, 8, 8}}, {0xFFFFFF}, {0xFFFFFF}, "first layer hidden");
}

// Layers are on for the whole input, also when the script has them off:
// each echo is a layer, and taking one back recomposes its place from the
// display's picture and the layers it holds. Here a red layer lies under a
// green box drawn with layers off: a backspace's place shows the layer
// again, while the line printed once at the end goes (with layers off again)
// into the display's picture and shows over the green box; the rest of the
// box stays green, and the layers flag is off after the input (RemoveLayer
// refuses with 1078).
TEST_F(TextLibrary, InKeyStrEchoesAsLayersWhileLayersAreOff) {
  struct Case {
    std::vector<std::string> keys;
    const char* typed;
    const char* cells;  // per 8-pixel cell of the box: r red, g green, t white text over green
  } cases[] = {
      {{"a", "key BACKSPACE", "key RETURN"}, "", "rggg"},
      {{"ab", "key BACKSPACE", "key BACKSPACE", "key RETURN"}, "", "rrgg"},
      {{"ab", "key BACKSPACE", "key RETURN"}, "a", "trgg"},
      {{"key RETURN"}, "", "gggg"},
  };
  for (const Case& c : cases) {
    PlayerRun run = Play("EnableLayers()\nSetFillStyle(#FILLCOLOR)\nBox(0, 0, 32, 9, $FF0000)\nDisableLayers()\n"
                         "Box(0, 0, 32, 9, $00FF00)\nLocate(0, 0)\nlocal s = InKeyStr(#ALL)\n" +
                             Snap("after.png") + "DebugPrint(\"[\" .. s .. \"]\", GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n"
                             "RemoveLayer(1)\n",
                         160, 80, Keys(c.keys));
    EXPECT_EQ(run.output, std::string("[") + c.typed + "] 1\n@_zverror10:text.zvs*This function requires enabled layers!\n")
        << c.cells;
    PnmImage p = ReadPicture("after.png");
    for (int32_t cell = 0; cell < 4; cell++) {
      std::set<uint32_t> seen;
      for (int32_t y = 0; y < 9; y++)
        for (int32_t x = cell * 8; x < cell * 8 + 8; x++) seen.insert(AppletTest::At(p, x, y));
      std::set<uint32_t> want = c.cells[cell] == 'r'   ? std::set<uint32_t>{0xFF0000}
                                : c.cells[cell] == 'g' ? std::set<uint32_t>{0x00FF00}
                                                       : std::set<uint32_t>{0x00FF00, 0xFFFFFF};
      EXPECT_EQ(seen, want) << c.cells << ": cell " << cell;
    }
  }
}

TEST_F(TextLibrary, InKeyStrRefusesWhileDoubleBuffering) {
  PlayerRun run = Play("BeginDoubleBuffer()\nlocal s = InKeyStr(#ALL)\n", 160, 80, Keys({"a", "key RETURN"}));
  EXPECT_EQ(run.output, "@_zverror2:text.zvs*Please end double buffering first!\n");
}

}  // namespace
