// What the script draws reaches the window on a real X server (Xvfb): for
// every kind of drawing followed by a wait without input, the window's
// pixels as the server holds them become exactly the player's own picture;
// the frames of a slow move reach the window one by one, not only its end;
// many small drawings, a resize and a hidden window end as the picture; and
// a player waiting with its window open sleeps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/wakeups.h"
#include "tests/player/support/x_connection.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"
#include "zv_test_programs.h"

namespace {

const char* TestDisplay = nullptr;
enum { kWidth = 160, kHeight = 100 };
const uint32_t kColour = 0x203040;

// The window's pixels as the server holds them, 8-bit RGB row after row
// ("" when it cannot be read).
std::string WindowRGB(Display* d, Window w) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return "";
  XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (image == nullptr) return "";
  std::string rgb;
  rgb.reserve(size_t(a.width) * size_t(a.height) * 3);
  for (int y = 0; y < image->height; y++)
    for (int x = 0; x < image->width; x++) {
      unsigned long p = XGetPixel(image, x, y);  // the server's 24-bit TrueColor
      rgb += char(p >> 16);
      rgb += char(p >> 8);
      rgb += char(p);
    }
  XDestroyImage(image);
  return rgb;
}

// A PNG's pixels as 8-bit RGB, read with ImageMagick.
std::string FileRGB(const std::string& png) { return RunOnDisplay(TestDisplay, "convert " + png + " -depth 8 rgb:-"); }

// How many pixels of two pictures of the same size differ.
long Differing(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  long n = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3) n += a.compare(i, 3, b, i, 3) != 0;
  return n;
}

std::vector<uint8_t> Applet(const std::string& title, const std::string& source) {
  AppletWriter w;
  w.DisplaySize(kWidth, kHeight).DisplayColor(kColour).Title(title).Script(CompileForTest(source, "p.zvs"));
  return w.Build();
}

const char* const kLongWait = "Wait(3600, #SECONDS)\n";

// The player's own picture after the script, headless, as 8-bit RGB ("" when
// the run failed or wrote none).
std::string ReferencePicture(const TempDir& dir, const std::string& title, const std::string& script) {
  WriteFileBytes(dir.File("ref.zva"), Applet(title, script));
  PlayerLaunch reference;
  reference.args = {dir.File("ref.zva")};
  reference.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "ZV_DUMP_DISPLAY=" + dir.File("ref.png")};
  PlayerRun run = LaunchPlayer(reference);
  EXPECT_EQ(run.status, 0) << run.errors;
  return run.status == 0 ? FileRGB(dir.File("ref.png")) : "";
}

// Waits until the player's window titled title shows exactly the picture
// expected, then ends the player with a break.
void ExpectWindowShows(Display* server, const std::string& title, const std::string& expected, pid_t pid) {
  unsigned long window = AwaitWindowNamed(TestDisplay, title);
  EXPECT_NE(window, 0u) << "step: the window";
  std::string seen;
  bool shown = window != 0 && WaitUntil(
                                  [&] {
                                    seen = WindowRGB(server, Window(window));
                                    return seen == expected;
                                  },
                                  20);
  EXPECT_TRUE(shown) << "the window never showed the picture; pixels unlike it at the end: "
                     << Differing(seen, expected) << " of " << expected.size() / 3;
  int status = EndWithBreak(&pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

struct DrawingCase {
  const char* name;
  std::string drawing;
  std::string then = kLongWait;  // what the script does after it, until the break
};

// Each drawing comes after the window has settled (its first messages
// handled) and right after a frame was presented, so that it falls into
// a refresh period that has presented already.
const std::vector<DrawingCase>& DrawingCases() {
  static const std::vector<DrawingCase> cases = {
      {"shapes", "SetFillStyle(#FILLCOLOR)\nBox(10, 10, 40, 30, $FFD020)\nCircle(100, 50, 20, $20C0FF)\n"},
      {"text", "SetFontColor($FFFF00)\nTextOut(10, 40, \"Presented\")\n"},
      {"a background picture by a transition",
       "CreateGradientBGPic(2, 0, $FF0000, $0000FF, 160, 100)\nDisplayTransitionFX(2, #ZOOMOUT)\n"},
      {"a layer move", "EnableLayers()\nCreateBrush(1, 20, 20, $FF0000)\nMoveBrush(1, 0, 50, 120, 50, 10)\n"},
      {"a sprite", "CreateBrush(1, 12, 12, $00FF00)\nCreateSprite(1, #BRUSH, 1)\nDisplaySprite(1, 70, 40)\n"},
      {"an anim's frames",
       "SetFillStyle(#FILLCOLOR)\nCreateBrush(9, 24, 8, $FF00FF)\nSelectBrush(9)\nBox(8, 0, 8, 8, $00FF00)\n"
       "EndSelect()\nCreateAnim(1, 9, 8, 8, 3, 3)\nPlayAnim(1, 30, 30)\n"},
      {"a Cls", "SetFillStyle(#FILLCOLOR)\nBox(20, 20, 60, 40, $FF00FF)\nVWait()\nCls()\n"},
      {"a brush by DisplayBrushFX", "CreateBrush(1, 40, 30, $FF8000)\nDisplayBrushFX(1, 60, 40, #HSTRIPES)\n"},
      {"shapes, then a WaitEvent", "SetFillStyle(#FILLCOLOR)\nBox(30, 30, 50, 20, $FFFFFF)\n",
       "while 1 do WaitEvent() end\n"},
      {"shapes, then a computation without waits", "SetFillStyle(#FILLCOLOR)\nBox(30, 30, 50, 20, $FFFFFF)\n",
       "local n = 0\nwhile 1 do n = n + 1 end\n"},
      {"shapes, then an open of a FIFO that blocks", "SetFillStyle(#FILLCOLOR)\nBox(30, 30, 50, 20, $FFFFFF)\n",
       "OpenFile(1, \"fifo\")\n"},
  };
  return cases;
}

TEST(PresentedWindow, EveryKindOfDrawingReachesTheWindowDuringTheWaitAfterIt) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TestDisplay = x.display();
  XConnection server(TestDisplay);
  ASSERT_NE(server.display, nullptr);
  int n = 0;
  for (const DrawingCase& c : DrawingCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string title = "ZvPresent" + std::to_string(++n);
    // The player's own picture after the drawing, headless.
    std::string expected = ReferencePicture(dir, title, c.drawing);
    ASSERT_EQ(expected.size(), size_t(kWidth) * kHeight * 3) << "step: the reference picture";

    // The same drawing on the X server, and what the case does after it.
    WriteFileBytes(dir.File("x.zva"), Applet(title, "Wait(1, #SECONDS)\nVWait()\n" + c.drawing + c.then));
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);  // nobody writes to it
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    AddPlayerOnDisplay(&env, TestDisplay);
    pid_t pid = SpawnPlayerIn(dir.path(), {"x.zva"}, env);
    ASSERT_GT(pid, 0);
    ExpectWindowShows(server.display, title, expected, pid);
  }
}

// Many small drawings all over the window, each presented on its own, then
// a change of the display's size, drawings while the window is hidden and
// after it shows again: the window ends showing exactly the player's own
// picture, through SDL's software renderer (chosen over Mesa's rasterizer)
// and through OpenGL (the user gave that rasterizer its threads).
TEST(PresentedWindow, SmallDrawingsAllOverTheWindowEndExactlyAsThePicture) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TestDisplay = x.display();
  XConnection server(TestDisplay);
  ASSERT_NE(server.display, nullptr);
  const std::string drawings =
      "SetFillStyle(#FILLCOLOR)\n"
      "for i = 0, 23 do Box((i * 37) % 150, (i * 23) % 90, 5, 4, $102030 + i * $0A0B05) VWait() end\n"
      "Line(0, 99, 159, 0, $FFFFFF)\nVWait()\n"
      "ChangeDisplaySize(200, 120)\nVWait()\n"
      "for i = 0, 23 do Box((i * 41) % 190, (i * 29) % 110, 6, 5, $FF8000 - i * $050300) VWait() end\n"
      "HideDisplay()\nBox(120, 100, 30, 10, $00FFFF)\nBox(0, 0, 8, 8, $FF00FF)\nShowDisplay()\nVWait()\n"
      "for i = 0, 11 do Box((i * 53) % 190, (i * 17) % 110, 3, 7, $20FF40 - i * $010A02) VWait() end\n";
  const struct {
    const char* name;
    std::vector<std::string> env;
  } renderers[] = {{"as chosen", {}}, {"OpenGL", {"LP_NUM_THREADS=2"}}};
  int n = 0;
  for (const auto& r : renderers) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    std::string title = "ZvSmallDrawings" + std::to_string(++n);
    std::string expected = ReferencePicture(dir, title, drawings);
    ASSERT_EQ(expected.size(), size_t(200) * 120 * 3) << "step: the reference picture";

    // The marker file says the script has drawn everything.
    WriteFileBytes(dir.File("x.zva"), Applet(title, "Wait(1, #SECONDS)\nVWait()\n" + drawings +
                                                        "OpenFile(9, \"ready\", #MODE_WRITE)\nCloseFile(9)\n" +
                                                        kLongWait));
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    env.insert(env.end(), r.env.begin(), r.env.end());
    AddPlayerOnDisplay(&env, TestDisplay);
    pid_t pid = SpawnPlayerIn(dir.path(), {"x.zva"}, env);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir.File("ready")); })) << "step: the drawings";
    ExpectWindowShows(server.display, title, expected, pid);
  }
}

// The left edge of the red brush on row y of the window, -1 where none shows.
int RedBrushAt(const std::string& rgb, int y) {
  for (int x = 0; x < kWidth; x++) {
    size_t i = (size_t(y) * kWidth + size_t(x)) * 3;
    if (i + 3 <= rgb.size() && rgb.compare(i, 3, "\xFF\x00\x00", 3) == 0) return x;
  }
  return -1;
}

// A slow move (ten frames a second) shows its frames in the window as they
// come: positions between the start and the end, each one a frame's.
TEST(PresentedWindow, TheFramesOfASlowMoveReachTheWindow) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TestDisplay = x.display();
  XConnection server(TestDisplay);
  ASSERT_NE(server.display, nullptr);
  TempDir dir;
  WriteFileBytes(dir.File("m.zva"), Applet("ZvMoving", "SetFPSLimit(10)\nEnableLayers()\n"
                                                       "CreateBrush(1, 10, 10, $FF0000)\n"
                                                       "MoveBrush(1, 0, 40, 140, 40, 5)\n"
                                                       "Wait(3600, #SECONDS)\n"));
  std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
  AddPlayerOnDisplay(&env, TestDisplay);
  pid_t pid = SpawnWithOutput({ZV_PLAYER_PATH, dir.File("m.zva")}, env);
  ASSERT_GT(pid, 0);
  unsigned long window = AwaitWindowNamed(TestDisplay, "ZvMoving");
  ASSERT_NE(window, 0u) << "step: the window";
  std::set<int> between;
  bool ended = false;
  WaitUntil(
      [&] {
        int at = RedBrushAt(WindowRGB(server.display, Window(window)), 45);
        if (at > 0 && at < 140) between.insert(at);
        ended = at == 140;
        return between.size() >= 5 || ended;
      },
      60);
  EXPECT_GE(between.size(), 5u) << "positions of the move seen between its start and its end";
  for (int at : between) EXPECT_EQ(at % 5, 0) << "a position no frame had: " << at;
  int status = EndWithBreak(&pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A player waiting with its window on the X server sleeps as a headless one does.
TEST(PresentedWindow, AWaitingPlayerWithAWindowSleeps) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TestDisplay = x.display();
  for (const char* wait : {"Wait(3600, #SECONDS)\n", "while 1 do WaitEvent() end\n"}) {
    SCOPED_TRACE(wait);
    TempDir dir;
    // The marker file says the script has reached its wait.
    WriteFileBytes(dir.File("w.zva"), Applet("ZvIdle", std::string("OpenFile(9, \"ready\", #MODE_WRITE)\nCloseFile(9)\n") + wait));
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    AddPlayerOnDisplay(&env, TestDisplay);
    pid_t pid = SpawnPlayerIn(dir.path(), {"w.zva"}, env);
    ASSERT_GT(pid, 0);
    unsigned long window = AwaitWindowNamed(TestDisplay, "ZvIdle");
    ASSERT_NE(window, 0u) << "step: the window";
    XConnection server(TestDisplay);
    ASSERT_NE(server.display, nullptr) << "step: connecting to the server";
    ASSERT_TRUE(WaitUntil([&] {
      return std::filesystem::exists(dir.File("ready")) &&
             WindowRGB(server.display, Window(window)).compare(0, 3, "\x20\x30\x40") == 0;
    })) << "step: the script waiting and its first frame on the screen";
    double rate = WakeupsPerSecond(pid, 2.0);
    EXPECT_GE(rate, 0) << "the player ended during its wait";
    EXPECT_LE(rate, 30) << "context switches a second while waiting";
    int status = EndWithBreak(&pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace
