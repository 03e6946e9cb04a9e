// Applets through the real program on the dummy driver's 1024 x 768 screen:
// the display start-up's decisions, the display commands' effects on the
// dumped display, and snapshots written as BMP and PNG, read back by netpbm
// and compared pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/support/applet_fixture.h"

namespace {

struct Applet {
  int16_t width = 0, height = 0;  // 0: not given
  uint32_t colour = 0;
  int mode = -1;                  // applet display mode, -1 not given
};

class DisplayApplet : public AppletTest {
 protected:
  DisplayApplet() : AppletTest("display") {}
  // Builds the applet, runs it with the display dumped and returns the run.
  PlayerRun Play(const std::string& source, const Applet& a = {}, const std::vector<std::string>& env = {},
                 const std::vector<std::string>& options = {}) {
    return PlayApplet(source, {.width = a.width, .height = a.height, .colour = a.colour, .mode = a.mode, .env = env,
                               .options = options});
  }
  // The environment of a run whose requesters the lines answer (none for null).
  std::vector<std::string> AnswersFile(const char* answers) {
    if (answers == nullptr) return {};
    std::string lines = std::string(answers) + "\n";
    WriteFileBytes(dir.File("answers"), std::vector<uint8_t>(lines.begin(), lines.end()));
    return {"ZV_REQUESTER_ANSWERS=" + dir.File("answers")};
  }
  // Every pixel of the picture is the colour.
  static void ExpectFilled(const PnmImage& p, int32_t w, int32_t h, uint32_t colour) {
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    for (size_t i = 0; i < p.pixels.size(); i++) ASSERT_EQ(p.pixels[i] & 0xFFFFFF, colour) << "pixel " << i;
  }
};

TEST_F(DisplayApplet, OpensInTheAppletsSizeAndColour) {
  struct Case {
    Applet applet;
    int32_t w, h;
  } cases[] = {{{0, 0, 0x336699, -1}, 640, 480}, {{200, 120, 0x102030, -1}, 200, 120}, {{33, 7, 0xFFFFFF, -1}, 33, 7}};
  for (const Case& c : cases) {
    PlayerRun run = Play("DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRWIDTH), GetAttribute(#DISPLAY, 0, #ATTRHEIGHT))\n",
                         c.applet);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, std::to_string(c.w) + " " + std::to_string(c.h) + "\n");
    ExpectFilled(ReadPicture("dump.png"), c.w, c.h, c.applet.colour);
  }
}

TEST_F(DisplayApplet, ChangeDisplaySizeByPercentAndAspect) {
  struct Case {
    const char* call;
    int32_t w, h;
  } cases[] = {{"ChangeDisplaySize(\"50%\", \"50%\")", 320, 240},
               {"ChangeDisplaySize(#KEEPASPRAT, 120)", 160, 120},
               {"ChangeDisplaySize(\"150%\", 100)", 960, 100},
               {"ChangeDisplaySize(640, 480)", 640, 480}};
  for (const Case& c : cases) {
    PlayerRun run = Play(std::string(c.call) + "\nDebugPrint(GetAttribute(#DISPLAY, 0, #ATTRWIDTH))\n",
                         {640, 480, 0x804020, -1});
    ASSERT_EQ(run.status, 0) << c.call << run.output << run.errors;
    EXPECT_EQ(run.output, std::to_string(c.w) + "\n") << c.call;
    ExpectFilled(ReadPicture("dump.png"), c.w, c.h, 0x804020);
  }
}

TEST_F(DisplayApplet, DisplayCommandErrors) {
  std::string title255(255, 't'), title256(256, 't');
  struct Case {
    std::string line;
    std::string message;  // part of the report, empty: runs
  } cases[] = {
      {"ChangeDisplaySize(2000, 600)", "Unable to change display size to 2000x600 !"},
      {"ChangeDisplaySize(0, 10)", "must be greater than 0"},
      {"ChangeDisplaySize(#KEEPASPRAT, #KEEPASPRAT)", "Wrong usage"},
      {"ChangeDisplaySize(10)", "Not enough arguments"},
      {"SetTitle(\"" + title256 + "\")", "Wrong usage"},
      {"SetTitle(\"" + title255 + "\")", ""},
      {"MoveDisplay(#CENTER, #CENTER)", ""},
      {"HideDisplay()\nMoveDisplay(0, 0)", "minimized"},
      {"HideDisplay()\nChangeDisplaySize(10, 10)", "minimized"},
      {"HideDisplay()\nShowDisplay()\nShowDisplay()\nMoveDisplay(1, 1)", ""},
  };
  for (const Case& c : cases) {
    PlayerRun run = Play(c.line + "\n", {100, 80, 0, -1});
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << c.line << run.output;
    } else {
      EXPECT_EQ(run.status, 10) << c.line << run.output;
      EXPECT_NE(run.output.find(c.message), std::string::npos) << c.line << ": " << run.output;
    }
  }
}

TEST_F(DisplayApplet, SnapshotsOfWindowDisplayAndDesktopInBothFormats) {
  std::string source;
  const char* types[] = {"#SNAPWINDOW", "#SNAPDISPLAY", "#SNAPDESKTOP"};
  const char* formats[] = {"#IMGFMT_BMP", "#IMGFMT_PNG"};
  for (int t = 0; t < 3; t++)
    for (int f = 0; f < 2; f++)
      source += "SaveSnapshot(\"" + dir.File("s" + std::to_string(t) + (f ? ".png" : ".bmp")) + "\", " + types[t] +
                ", " + formats[f] + ")\n";
  source += "SaveSnapshot(\"" + dir.File("default.bmp") + "\")\n";
  source += "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRXPOS), GetAttribute(#DISPLAY, 0, #ATTRYPOS), "
            "GetAttribute(#DISPLAY, 0, #ATTRBORDERLEFT), GetAttribute(#DISPLAY, 0, #ATTRBORDERTOP))\n";
  PlayerRun run = Play(source, {90, 50, 0x3C5A78, -1});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  int x = 0, y = 0, left = 0, top = 0;
  ASSERT_EQ(sscanf(run.output.c_str(), "%d %d %d %d", &x, &y, &left, &top), 4) << run.output;
  for (const char* f : {".bmp", ".png"}) {
    ExpectFilled(ReadPicture(std::string("s0") + f), 90, 50, 0x3C5A78);
    ExpectFilled(ReadPicture(std::string("s1") + f), 90, 50, 0x3C5A78);
    PnmImage desktop = ReadPicture(std::string("s2") + f);
    ASSERT_EQ(desktop.width, 1024);
    ASSERT_EQ(desktop.height, 768);
    // The display at its place on the screen, the screen black around it.
    for (int32_t j = 0; j < 768; j++)
      for (int32_t i = 0; i < 1024; i++) {
        bool inside = i >= x + left && i < x + left + 90 && j >= y + top && j < y + top + 50;
        if (inside) { ASSERT_EQ(desktop.pixels[(size_t)j * 1024 + i] & 0xFFFFFF, 0x3C5A78u) << i << "," << j; }
      }
  }
  ExpectFilled(ReadPicture("default.bmp"), 90, 50, 0x3C5A78);
}

// A snapshot of the display is what the display shows: with layers on the
// layers, with sprites the sprites, neither of which the back store holds.
TEST_F(DisplayApplet, ASnapshotOfTheDisplayHoldsItsLayersAndSprites) {
  PlayerRun run = Play("CreateBrush(1, 8, 6, $FF0000)\nCreateBrush(2, 4, 4, $00FF00)\n"
                       "CreateSprite(1, #BRUSH, 2)\nDisplaySprite(1, 30, 2)\n" +
                           Snap("sprite.png", "#SNAPDISPLAY") +
                           "RemoveSprites()\nEnableLayers()\nDisplayBrush(1, 2, 1)\nDisplayBrush(2, 6, 5)\n"
                           "SaveSnapshot(\"" + dir.File("layers.bmp") + "\", #SNAPDISPLAY)\n",
                       {40, 10, 0x000040, -1});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  PnmImage sprite = ReadPicture("sprite.png");
  PnmImage layers = ReadPicture("layers.bmp");
  ASSERT_EQ(sprite.width, 40);
  ASSERT_EQ(layers.width, 40);
  for (int32_t y = 0; y < 10; y++)
    for (int32_t x = 0; x < 40; x++) {
      bool green = x >= 30 && x < 34 && y >= 2 && y < 6;
      ASSERT_EQ(At(sprite, x, y), green ? 0x00FF00u : 0x000040u) << x << "," << y;
      uint32_t layer = x >= 6 && x < 10 && y >= 5 && y < 9 ? 0x00FF00u : x >= 2 && x < 10 && y >= 1 && y < 7 ? 0xFF0000u
                                                                                                    : 0x000040u;
      ASSERT_EQ(At(layers, x, y), layer) << x << "," << y;
    }
}

// A size no window can show is refused at the command's line with the
// display left as it was, whether a display mode is given or not and in a
// callback too; a size that fits switches and resizes.
TEST_F(DisplayApplet, ASizeNoWindowCanShowIsRefusedAtTheCommandsLine) {
  std::string trace = dir.File("trace.txt");
  PlayerRun run = Play("ExitOnError(False)\n"
                       "ChangeDisplaySize(4, 16711680, 3, -0.5)\nDebugPrint(GetLastError())\n"
                       "ChangeDisplaySize(4, 16711680, 3)\nDebugPrint(GetLastError())\n"
                       "ChangeDisplaySize(\"100%\", 40000, 0, 1)\nDebugPrint(GetLastError())\n"
                       "done = 0\n"
                       "SetTimeout(1, function() ChangeDisplaySize(4, 16711680, 3, 0) "
                       "DebugPrint(\"callback\", GetLastError()) done = 1 end, 10)\n"
                       "while done == 0 do WaitEvent() end\n"
                       "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRWIDTH), GetAttribute(#DISPLAY, 0, #ATTRHEIGHT))\n"
                       "ChangeDisplaySize(20, 10, 0, 0)\nDebugPrint(GetAttribute(#DISPLAY, 0, #ATTRWIDTH), GetLastError())\n"
                       "ExitOnError(True)\n"
                       "ChangeDisplaySize(4, 16711680, 0, 0)\n",
                       {30, 12, 0x204060, -1}, {"ZV_HOST_TRACE=" + trace});
  EXPECT_EQ(run.output, "1085\n1085\n1085\ncallback 1085\n30 12\n20 0\n"
                        "@_zverror15:display.zvs*Unable to change display size to 4x16711680 !\n")
      << run.errors;
  // One switch (whose new window shows the pointer) and one resize: those of
  // the size that fits (after the lines of the video driver and of the
  // window's opening).
  std::string lines = ReadFileText(trace);
  EXPECT_EQ(lines.substr(lines.find('\n', lines.find("\nopen ") + 1) + 1), "mode 0\npointer default\nresize 20 10\n")
      << lines;
  ExpectFilled(ReadPicture("dump.png"), 20, 10, 0x204060);
}

TEST_F(DisplayApplet, SnapshotErrors) {
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {"SaveSnapshot(\"" + dir.File("x.bmp") + "\", 7)", "Wrong usage"},
      {"SaveSnapshot(\"" + dir.File("x.bmp") + "\", #SNAPDISPLAY, 5)", "Wrong usage"},
      {"SaveSnapshot(\"" + dir.File("no/such/dir/x.bmp") + "\", #SNAPDISPLAY)", "Cannot write to file"},
      {"HideDisplay()\nSaveSnapshot(\"" + dir.File("x.png") + "\", #SNAPWINDOW, #IMGFMT_PNG)", "minimized"},
  };
  for (const Case& c : cases) {
    PlayerRun run = Play(c.line + "\n", {16, 16, 0, -1});
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.line << ": " << run.output;
  }
  EXPECT_EQ(DirectoryEntries(dir.path()), (std::vector<std::string>{"display.zva", "dump.png"}));
}

// The display mode decides the window settings. With a red backfill given
// on the command line, a window keeps it around the display (below the
// title bar of an own screen); the full-screen modes make it black. Mode 3
// asks (answered from the answers file): the first button is full screen,
// the second a window, the third (and a cancel) full screen with the
// screen-mode requester, which modes 4 and 5 open too (answered with the
// dummy driver's one mode).
TEST_F(DisplayApplet, DisplayModeDecides) {
  struct Case {
    int mode;
    const char* answer;  // null: no answers file
    uint32_t around;
  } cases[] = {{1, nullptr, 0xFF0000},   {2, nullptr, 0},         {4, "1024x768", 0},
               {5, "1024x768", 0xFF0000}, {6, nullptr, 0},         {3, "1", 0},
               {3, "2", 0xFF0000},        {3, "0\n1024x768", 0}, {3, "!cancel\n1024x768x32", 0}};
  for (const Case& c : cases) {
    std::vector<std::string> env = AnswersFile(c.answer);
    std::string shot = dir.File("desk.png");
    PlayerRun run = Play("SaveSnapshot(\"" + shot + "\", #SNAPDESKTOP, #IMGFMT_PNG)\n", {64, 32, 0x00FF00, c.mode},
                         env, {"-BACKFILL", "COLOR", "-STARTCOLOR", "$FF0000"});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    PnmImage desk = ReadPicture("desk.png");
    ASSERT_EQ(desk.width, 1024);
    // An own screen (mode 5) shows its title bar across the top, the backdrop below it.
    EXPECT_EQ(desk.pixels[0] & 0xFFFFFF, c.mode == 5 ? 0xFFFFFFu : c.around)
        << "mode " << c.mode << " answer " << (c.answer ? c.answer : "-");
    EXPECT_EQ(desk.pixels[(size_t)11 * 1024] & 0xFFFFFF, c.around)
        << "mode " << c.mode << " answer " << (c.answer ? c.answer : "-");
    EXPECT_EQ(desk.pixels[(size_t)384 * 1024 + 512] & 0xFFFFFF, 0x00FF00u) << "the display in the middle";
  }
}

// The screen-mode requester cancelled ends the start without a message:
// headless, out of answers, or by the user. A mode too small for the display
// says so and asks again.
TEST_F(DisplayApplet, ACancelledScreenModeRequesterEndsTheStart) {
  struct Case {
    int16_t width;
    const char* answers;  // null: no answers file
    const char* errors;   // what standard error shows
  } cases[] = {{64, nullptr,
                "no requester can be shown here; the screen-mode requester \"Zorvane\" cancelled "
                "(-BESTFIT or -MODEID choose a mode without it)"},
               {64, "", ""},
               {64, "!cancel", ""},
               {1100, "1024x768\n0\n!cancel", "This script needs at least a screen size of 1100x32.\nPlease reselect!"}};
  for (const Case& c : cases) {
    PlayerRun run = Play("DebugPrint(\"ran\")\n", {c.width, 32, 0, 4}, AnswersFile(c.answers));
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "") << c.answers;
    EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
  }
}

// An own screen through the options: MODEID numbers SDL's modes from 0 (the
// dummy driver lists one, 1024 x 768); one not listed says so and asks; both
// screen sizes take the mode without asking; OWNSCREEN alone asks.
TEST_F(DisplayApplet, OwnScreenOptionsChooseTheMode) {
  struct Case {
    std::vector<std::string> options;
    const char* answers;  // null: no answers file
    bool runs;
    const char* errors;  // part of standard error
  } cases[] = {
      {{"-OWNSCREEN", "-MODEID", "0"}, nullptr, true, ""},
      {{"-OWNSCREEN", "-MODEID", "1"}, nullptr, false,
       "The specified MODEID does not match the required screen size (at least 64x32!).\nPlease reselect! "
       "(there is no mode 1: the screen's modes are 0 to 0)"},
      {{"-OWNSCREEN", "-MODEID", "$50011000"}, "0\n1024x768", true, "does not match the required screen size"},
      {{"-OWNSCREEN", "-SCRWIDTH", "0", "-SCRHEIGHT", "0"}, nullptr, true, ""},
      {{"-OWNSCREEN"}, nullptr, false, "the screen-mode requester \"Zorvane\" cancelled"},
      {{"-OWNSCREEN"}, "1024x768", true, ""},
  };
  for (const Case& c : cases) {
    PlayerRun run = Play("DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRHOSTWIDTH))\n", {64, 32, 0, -1},
                         AnswersFile(c.answers), c.options);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, c.runs ? "1024\n" : "") << c.options.back() << run.errors;
    EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
  }
}

// A texture backfill needs its brush: without it the start fails naming it.
TEST_F(DisplayApplet, TextureBackfillWithoutItsBrush) {
  PlayerRun run = Play("DebugPrint(\"ran\")\n", {16, 16, 0, -1}, {}, {"-BACKFILL", "TEXTURE", "-BRUSH", "5"});
  EXPECT_NE(run.output.find("Could not find brush 5!"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ran"), std::string::npos) << run.output;
}

// A picture backfill with SCALEPICTURE fills the screen area with the
// picture scaled to it, whether it comes from a preloaded brush (scaled as
// a copy: the brush itself keeps its size) or from a brush file; without
// SCALEPICTURE it stays as large as it is, centred.
TEST_F(DisplayApplet, APictureBackfillIsScaledToTheScreen) {
  // 40 x 30: the left half red, the right half blue.
  ASSERT_TRUE(WritePpm(dir.File("half.ppm"), 40, 30, [](int32_t x, int32_t) { return x < 20 ? 0xFF0000u : 0x0000FFu; }));
  ASSERT_TRUE(RunShell("ppmtobmp " + dir.File("half.ppm") + " > " + dir.File("half.bmp") + " 2>/dev/null"));
  AppletPreload brush;
  brush.type = uint8_t(PreloadType::Brush);
  brush.id = 1;
  brush.name = dir.File("half.bmp");
  brush.line = 1;
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool scaled;
  } cases[] = {
      {"BRUSH with SCALEPICTURE", {"-BACKFILL", "PICTURE", "-BRUSH", "1", "-SCALEPICTURE"}, true},
      {"BRUSHFILE with SCALEPICTURE", {"-BACKFILL", "PICTURE", "-BRUSHFILE", dir.File("half.bmp"), "-SCALEPICTURE"}, true},
      {"BRUSH alone", {"-BACKFILL", "PICTURE", "-BRUSH", "1"}, false},
  };
  for (const Case& c : cases) {
    std::string shot = dir.File("desk.png");
    PlayerRun run = PlayApplet("SaveSnapshot(\"" + shot + "\", #SNAPDESKTOP, #IMGFMT_PNG)\n"
                               "DebugPrint(GetAttribute(#BRUSH, 1, #ATTRWIDTH), GetAttribute(#BRUSH, 1, #ATTRHEIGHT))\n",
                               {.width = 8, .height = 8, .colour = 0x00FF00, .preloads = std::vector<AppletPreload>{brush},
                                .options = c.options});
    ASSERT_EQ(run.status, 0) << c.what << run.output << run.errors;
    EXPECT_EQ(run.output, "40 30\n") << c.what;
    PnmImage desk = ReadPicture("desk.png");
    ASSERT_EQ(desk.width, 1024);
    ASSERT_EQ(desk.height, 768);
    const uint32_t left = c.scaled ? 0xFF0000 : 0, right = c.scaled ? 0x0000FF : 0;
    EXPECT_EQ(At(desk, 0, 0), left) << c.what;
    EXPECT_EQ(At(desk, 0, 767), left) << c.what;
    EXPECT_EQ(At(desk, 500, 200), left) << c.what;
    EXPECT_EQ(At(desk, 530, 200), right) << c.what;
    EXPECT_EQ(At(desk, 1023, 0), right) << c.what;
    EXPECT_EQ(At(desk, 1023, 767), right) << c.what;
    // Unscaled, the picture lies in the middle, around the 8 x 8 display.
    if (!c.scaled) {
      EXPECT_EQ(At(desk, 492, 369), 0xFF0000u) << c.what;
      EXPECT_EQ(At(desk, 531, 398), 0x0000FFu) << c.what;
      EXPECT_EQ(At(desk, 532, 398), 0u) << c.what;
      EXPECT_EQ(At(desk, 491, 369), 0u) << c.what;
    }
    EXPECT_EQ(At(desk, 512, 384), 0x00FF00u) << c.what << ": the display in the middle";
  }
}

// A display on a screen of its own shows the screen's title bar across the
// top: 10 rows with the title in the default font from (5, 1), in black on
// white, and a black line below; the screen's black backdrop around the
// display. HIDETITLEBAR (the option, the applet's record, and the
// full-screen display mode) leaves it out. The title's pixels are compared
// with the same text drawn by the script on the white display.
TEST_F(DisplayApplet, AnOwnScreenShowsItsTitleBarUnlessHidden) {
  const std::vector<std::string> own = {"-OWNSCREEN", "-SCRWIDTH", "0", "-SCRHEIGHT", "0"};
  auto with = [](std::vector<std::string> v, const char* more) {
    v.push_back(more);
    return v;
  };
  struct Case {
    const char* what;
    int mode;
    std::vector<std::string> options;
    std::vector<std::pair<uint8_t, uint8_t>> settings;
    bool bar;
  } cases[] = {
      {"OWNSCREEN", -1, own, {}, true},
      {"OWNSCREEN with HIDETITLEBAR", -1, with(own, "-HIDETITLEBAR"), {}, false},
      {"OWNSCREEN with the applet's HIDETITLEBAR", -1, own, {{21, 1}}, false},
      {"full screen", 2, {}, {}, false},
      {"full screen, the applet's title bar shown", 2, {}, {{21, 0}}, true},
      {"a window", -1, {}, {}, false},
  };
  for (const Case& c : cases) {
    std::string shot = dir.File("desk.png");
    PlayerRun run = PlayApplet("SetFontColor($000000)\nTextOut(0, 0, \"ZvTitle 42!\")\n"
                               "SaveSnapshot(\"" + shot + "\", #SNAPDESKTOP, #IMGFMT_PNG)\n",
                               {.width = 200, .height = 16, .colour = 0xFFFFFF, .mode = c.mode,
                                .title = "ZvTitle 42!", .settings = c.settings, .options = c.options});
    ASSERT_EQ(run.status, 0) << c.what << run.output << run.errors;
    PnmImage desk = ReadPicture("desk.png");
    ASSERT_EQ(desk.width, 1024);
    ASSERT_EQ(desk.height, 768);
    const int32_t dx = (1024 - 200) / 2, dy = (768 - 16) / 2;
    ASSERT_EQ(At(desk, dx + 199, dy + 15), 0xFFFFFFu) << c.what << ": the display";
    EXPECT_EQ(At(desk, dx - 1, dy), 0u) << c.what << ": the backdrop";
    EXPECT_EQ(At(desk, 0, 11), 0u) << c.what << ": the backdrop";
    if (!c.bar) {
      for (int32_t y = 0; y <= 10; y++) EXPECT_EQ(At(desk, 3, y), 0u) << c.what << ": row " << y;
      continue;
    }
    int32_t ink = 0;
    for (int32_t x = 0; x < 1024; x++) {
      ASSERT_EQ(At(desk, x, 0), 0xFFFFFFu) << c.what << ": the bar's top row at " << x;
      ASSERT_EQ(At(desk, x, 9), 0xFFFFFFu) << c.what << ": the bar's last row at " << x;
      ASSERT_EQ(At(desk, x, 10), 0u) << c.what << ": the line below the bar at " << x;
    }
    for (int32_t y = 1; y < 9; y++) {
      for (int32_t x = 0; x < 5; x++) ASSERT_EQ(At(desk, x, y), 0xFFFFFFu) << c.what << ": left of the title";
      for (int32_t x = 0; x < 150; x++) {
        ASSERT_EQ(At(desk, 5 + x, y), At(desk, dx + x, dy + y - 1)) << c.what << ": the title at " << x << "," << y;
        ink += At(desk, 5 + x, y) == 0;
      }
    }
    EXPECT_GT(ink, 40) << c.what << ": the title's text";
  }
}

// The backdrop of an own screen lies below its title bar: a picture scaled
// to the screen area fills the screen less the bar's 11 rows (the boundary
// between the picture's halves moves with it), or the whole screen with
// HIDETITLEBAR.
TEST_F(DisplayApplet, TheScreenAreaLeavesOutTheTitleBar) {
  // 40 x 30: the top half green, the bottom half blue.
  ASSERT_TRUE(WritePpm(dir.File("halves.ppm"), 40, 30, [](int32_t, int32_t y) { return y < 15 ? 0x00FF00u : 0x0000FFu; }));
  ASSERT_TRUE(RunShell("ppmtobmp " + dir.File("halves.ppm") + " > " + dir.File("halves.bmp") + " 2>/dev/null"));
  struct Case {
    bool hidden;
    int32_t top;         // the backdrop's first row
    int32_t greenUntil;  // a row still green, and one already blue
    int32_t blueFrom;
  } cases[] = {{false, 11, 11 + 375, 11 + 382}, {true, 0, 380, 388}};
  for (const Case& c : cases) {
    std::vector<std::string> options = {"-OWNSCREEN", "-SCRWIDTH", "0", "-SCRHEIGHT", "0", "-BACKFILL", "PICTURE",
                                        "-BRUSHFILE", dir.File("halves.bmp"), "-SCALEPICTURE"};
    if (c.hidden) options.push_back("-HIDETITLEBAR");
    std::string shot = dir.File("desk.png");
    PlayerRun run = PlayApplet("SaveSnapshot(\"" + shot + "\", #SNAPDESKTOP, #IMGFMT_PNG)\n",
                               {.width = 8, .height = 8, .colour = 0xFFFFFF, .options = options});
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    PnmImage desk = ReadPicture("desk.png");
    ASSERT_EQ(desk.height, 768);
    if (!c.hidden) { EXPECT_EQ(At(desk, 0, 10), 0u) << "the bar's line"; }
    EXPECT_EQ(At(desk, 0, c.top), 0x00FF00u) << c.hidden;
    EXPECT_EQ(At(desk, 1023, c.greenUntil), 0x00FF00u) << c.hidden;
    EXPECT_EQ(At(desk, 1023, c.blueFrom), 0x0000FFu) << c.hidden;
    EXPECT_EQ(At(desk, 0, 767), 0x0000FFu) << c.hidden;
  }
}

// An error after the display opened: reported, and the display still closes
// cleanly (its dump is written).
TEST_F(DisplayApplet, AnErrorAfterTheDisplayOpenedClosesIt) {
  PlayerRun run = Play("ChangeDisplaySize(\"50%\", \"50%\")\nError(\"stop here\")\n", {100, 60, 0x123456, -1});
  EXPECT_NE(run.output.find("stop here"), std::string::npos) << run.output;
  ExpectFilled(ReadPicture("dump.png"), 50, 30, 0x123456);
}

// The commands that ask the display host, on the dummy driver's 32-bit screen.
TEST_F(DisplayApplet, PointerFramePacingAndScreenCommands) {
  PlayerRun run = Play("SetFPSLimit(25)\na = GetFPSLimit()\nSetFPSLimit(-5)\nb = GetFPSLimit()\nSetFPSLimit(0)\n"
                       "DebugPrint(a, b == GetFPSLimit(), GetRealColor($80FFFFFF))\n"
                       "VWait()\nHidePointer()\nShowPointer(1)\nShowPointer()\nMovePointer(#CENTER, #CENTER)\n"
                       "DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRHOSTWIDTH), GetAttribute(#DISPLAY, 0, #ATTRHOSTHEIGHT), "
                       "GetAttribute(#DISPLAY, 0, #ATTRMAXWIDTH) <= 1024)\n"
                       "SetPointer(\"" + dir.File("no-such-pointer.iff") + "\")\n",
                       {32, 32, 0, -1});
  EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), "25 1 2164260863\n") << run.output;
  EXPECT_NE(run.output.find("1024 768 1\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("no-such-pointer.iff"), std::string::npos) << "SetPointer fails naming the file: "
                                                                         << run.output;
}

// Double buffering on the display: Flip shows the back buffer (cleared to
// black, nothing drawn), and ending it keeps what was shown.
TEST_F(DisplayApplet, DoubleBufferingShowsTheBackBuffer) {
  PlayerRun run = Play("SaveSnapshot(\"" + dir.File("before.png") + "\", #SNAPWINDOW, #IMGFMT_PNG)\n"
                       "BeginDoubleBuffer()\nFlip()\n"
                       "SaveSnapshot(\"" + dir.File("during.png") + "\", #SNAPDISPLAY, #IMGFMT_PNG)\n"
                       "EndDoubleBuffer()\n",
                       {24, 16, 0x4080C0, -1});
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectFilled(ReadPicture("before.png"), 24, 16, 0x4080C0);
  ExpectFilled(ReadPicture("during.png"), 24, 16, 0);
  ExpectFilled(ReadPicture("dump.png"), 24, 16, 0);
}

}  // namespace
