// The real program on a real X server (Xvfb) with a coloured root window:
// a shaped display lets the root show through its holes, snapshots of the
// desktop and of the window come from the server (with what covers the
// window), and a display of the desktop shows the real desktop.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "zv_test_programs.h"

namespace {

// The test's X server's display, once it runs.
const char* TestDisplay = nullptr;
const uint32_t kRoot = 0x208040, kRed = 0xFF0000, kBlue = 0x0000FF;

std::string RunOnX(const std::string& command) { return RunOnDisplay(TestDisplay, command); }

// A picture as 8-bit RGB bytes, read with ImageMagick from a file or "xwd:-".
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  // 0xRRGGBB, or 0xFFFFFFFF outside the picture.
  uint32_t At(int x, int y) const {
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    if (x < 0 || y < 0 || x >= width || y >= height || i + 3 > rgb.size()) return 0xFFFFFFFFu;
    return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
  }
};

// A PNG file read with ImageMagick.
Picture File(const std::string& path) {
  std::string out = RunOnX("convert " + path + " -format '%w %h ' -write info:- -depth 8 rgb:-");
  Picture p;
  size_t a = out.find(' '), b = a == std::string::npos ? a : out.find(' ', a + 1);
  if (b == std::string::npos) return p;
  p.width = std::atoi(out.c_str());
  p.height = std::atoi(out.c_str() + a + 1);
  p.rgb = out.substr(b + 1);
  return p;
}

// What the X server shows: the root window read back with XGetImage.
Picture RootPicture() {
  Picture p;
  Display* d = XOpenDisplay(TestDisplay);
  if (d == nullptr) return p;
  Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XImage* image = nullptr;
  if (XGetWindowAttributes(d, root, &a) != 0)
    image = XGetImage(d, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    p.width = a.width;
    p.height = a.height;
    p.rgb.resize(size_t(a.width) * size_t(a.height) * 3);
    char* out = p.rgb.data();
    for (int y = 0; y < a.height; y++) {
      for (int x = 0; x < a.width; x++) {
        unsigned long v = XGetPixel(image, x, y);  // the server's 24-bit TrueColor
        *out++ = char(v >> 16);
        *out++ = char(v >> 8);
        *out++ = char(v);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return p;
}

// Waits until the screen shows colour at x, y; the last screen read.
Picture ScreenShowing(int x, int y, uint32_t colour) {
  Picture p;
  WaitUntil([&] {
    p = RootPicture();
    return p.At(x, y) == colour;
  });
  return p;
}

struct Probe {
  int x, y;
  uint32_t colour;
};

// Waits until the screen shows every probe's colour; the last screen read.
// A window changes in steps the server shows one by one (moved, resized,
// drawn, shaped), so one matching point is not yet the end state.
Picture ScreenMatching(const std::vector<Probe>& probes) {
  Picture p;
  WaitUntil([&] {
    p = RootPicture();
    bool all = true;
    for (const Probe& q : probes) all = all && p.At(q.x, q.y) == q.colour;
    return all;
  });
  return p;
}

// The player on the applet, on the test's X server.
struct Player {
  Player(const TempDir& dir, AppletWriter& applet, const std::string& title, const std::string& script,
         std::vector<std::string> env = {}) {
    applet.Title(title).Script(CompileForTest(script, "x.zvs"));
    WriteFileBytes(dir.File("x.zva"), applet.Build());
    AddPlayerOnDisplay(&env, TestDisplay);
    pid = SpawnWithOutput({ZV_PLAYER_PATH, dir.File("x.zva")}, env, dir.File("out.txt"));
    unsigned long id = pid > 0 ? AwaitWindowNamed(TestDisplay, title) : 0;
    if (id != 0) window = std::to_string(id);
  }
  // Clicks the left button at x, y of the screen (clicks need no focus)
  // until the script shows it saw one (seen), two minutes at most; whether
  // it did. The script looks at the button's state now and then, so a click
  // that came and went between two looks is given again.
  bool Click(int x, int y, const std::function<bool()>& seen) {
    return WaitUntil(
        [&] {
          RunOnX("xdotool " + PointerMoveWords(TestDisplay, x, y) + "mousedown 1 sleep 0.5 mouseup 1");
          return WaitUntil(seen, 5);
        },
        120);
  }
  int End() { return EndWithBreak(&pid); }
  ~Player() { End(); }
  pid_t pid = -1;
  std::string window;
};

// A 60 x 40 red picture with a hole of 20 x 20 at (20, 10) in the key colour.
std::string ShapePicture(const TempDir& dir) {
  std::string path = dir.File("shape.png");
  RunOnX("convert -size 60x40 xc:'#FF0000' -fill '#FF00FF' -draw 'rectangle 20,10 39,29' " + path);
  return path;
}


void ExpectColours(const Picture& p, const std::vector<Probe>& probes, const char* what) {
  for (const Probe& q : probes)
    EXPECT_EQ(p.At(q.x, q.y), q.colour) << what << " at " << q.x << "," << q.y;
}

TEST(RealDesktop, ShapesAndSnapshotsComeFromTheServer) {
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TestDisplay = server.display();
  RunOnX("xsetroot -solid '#208040'");
  TempDir dir;
  std::string shape = ShapePicture(dir);
  AppletPreload first;
  first.type = 0;  // background picture 1, with its key colour
  first.name = shape;
  first.transparency = 0xFF00FF;
  AppletWriter applet;
  applet.Preloads({first}).DisplayPosition(100, 50);
  std::string script = "WaitLeftMouse()\n"
                       "SaveSnapshot(\"" + dir.File("desk.png") + "\", #SNAPDESKTOP, #IMGFMT_PNG)\n"
                       "SaveSnapshot(\"" + dir.File("win.png") + "\", #SNAPWINDOW, #IMGFMT_PNG)\n"
                       "LoadBGPic(2, \"" + shape + "\", $FF00FF)\n"
                       "DisplayBGPic(2)\n"
                       "ChangeDisplaySize(120, 80)\n"
                       "DebugPrint(\"resized\")\n"
                       "wait(3600, #SECONDS)\n";  // ended with a break
  Player player(dir, applet, "ZvShape", script);
  ASSERT_FALSE(player.window.empty()) << "no window named ZvShape";

  // The opened display's shape: the root shows through the hole, nowhere else.
  const std::vector<Probe> opened = {{105, 55, kRed},   {119, 59, kRed},   {120, 60, kRoot}, {139, 79, kRoot},
                                     {140, 80, kRed},   {159, 89, kRed},   {99, 55, kRoot},  {160, 55, kRoot}};
  ExpectColours(ScreenMatching(opened), opened, "opened");

  // A window on top of the display's corner: the window snapshot holds it.
  pid_t cover = SpawnWithOutput({"xlogo", "-geometry", "12x12+95+45", "-bw", "0", "-bg", "#0000FF", "-fg", "#0000FF"},
                                {std::string("DISPLAY=") + TestDisplay});
  ASSERT_GT(cover, 0);
  ScreenShowing(100, 50, kBlue);
  // The first thing the script does after the click is the desktop snapshot.
  EXPECT_TRUE(player.Click(150, 80, [&] { return !ReadFileText(dir.File("desk.png")).empty(); }))
      << "step: the script going on after the click";
  // A new picture with its key, then scaled to twice its size and centred
  // (at 340, 260): the hole too.
  const std::vector<Probe> scaled = {{341, 261, kRed},  {379, 279, kRed},  {380, 280, kRoot}, {419, 319, kRoot},
                                     {420, 320, kRed},  {459, 339, kRed},  {339, 261, kRoot}, {460, 339, kRoot}};
  Picture resized = ScreenMatching(scaled);
  kill(cover, SIGTERM);
  waitpid(cover, nullptr, 0);

  Picture desk = File(dir.File("desk.png"));
  EXPECT_EQ(desk.width, 800);
  EXPECT_EQ(desk.height, 600);
  ExpectColours(desk, {{0, 0, kRoot}, {100, 50, kBlue}, {110, 60, kRed}, {125, 65, kRoot}, {700, 500, kRoot}},
                "desktop snapshot");
  Picture win = File(dir.File("win.png"));
  EXPECT_EQ(win.width, 60);
  EXPECT_EQ(win.height, 40);
  ExpectColours(win, {{0, 0, kBlue}, {6, 6, kBlue}, {7, 7, kRed}, {25, 15, kRoot}, {59, 39, kRed}},
                "window snapshot");

  ExpectColours(resized, scaled, "resized");
  int status = player.End();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFileText(dir.File("out.txt"));
}

TEST(RealDesktop, ADisplayOfTheDesktopShowsTheRealDesktop) {
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TestDisplay = server.display();
  RunOnX("xsetroot -solid '#208040'");
  TempDir dir;
  AppletWriter applet;
  applet.DisplayDesktop();
  std::string script = "SetFillStyle(#FILLCOLOR)\n"
                       "Box(10, 10, 30, 20, $FF0000)\n"
                       "SaveSnapshot(\"" + dir.File("desk.png") + "\", #SNAPDESKTOP, #IMGFMT_PNG)\n"
                       "wait(3600, #SECONDS)\n";  // ended with a break
  Player player(dir, applet, "ZvDesk", script, {"ZV_DUMP_DISPLAY=" + dir.File("dump.png")});
  ASSERT_FALSE(player.window.empty()) << "no window named ZvDesk";
  const std::vector<Probe> shown = {{15, 15, kRed}, {39, 29, kRed}, {40, 30, kRoot}, {400, 300, kRoot}, {799, 599, kRoot}};
  ExpectColours(ScreenMatching(shown), shown, "screen");
  EXPECT_TRUE(WaitUntil([&] { return !ReadFileText(dir.File("desk.png")).empty(); })) << "step: the snapshot file";
  Picture desk = File(dir.File("desk.png"));
  ExpectColours(desk, {{15, 15, kRed}, {40, 30, kRoot}, {400, 300, kRoot}}, "desktop snapshot");
  int status = player.End();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFileText(dir.File("out.txt"));
  Picture dump = File(dir.File("dump.png"));
  EXPECT_EQ(dump.width, 800);
  EXPECT_EQ(dump.height, 600);
  ExpectColours(dump, {{15, 15, kRed}, {0, 0, kRoot}, {400, 300, kRoot}}, "display");
}

// A snapshot of a desktop larger than the script's memory budget ends the
// script with "Out of memory!" at its line, before the server's image of it
// is asked for: the player never holds anything near the screen's size.
TEST(RealDesktop, ADesktopBeyondTheBudgetIsNotGrabbed) {
  XvfbServer server(std::vector<std::string>{"-screen", "0", "16384x16384x24"});
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb with a 16384 x 16384 screen";
  TestDisplay = server.display();
  ASSERT_EQ(RunOnX("xdpyinfo | grep -c 'dimensions: *16384x16384'"), "1\n") << "the screen is not 16384x16384";
  TempDir dir;
  const std::string script = "local n = 1\nSaveSnapshot(\"" + dir.File("desk.png") + "\", #SNAPDESKTOP, #IMGFMT_PNG)\n";
  WriteFileBytes(dir.File("grab.zva"), SimpleApplet(script, "grab.zvs"));
  const int64_t budgetMiB = 64;
  PlayerLaunch launch;
  launch.args = {dir.File("grab.zva"), "-DEBUGDEVICE", "1"};
  launch.cwd = dir.path();
  launch.env = {"ZV_MEMORY_BUDGET=" + std::to_string(budgetMiB)};
  AddPlayerOnDisplay(&launch.env, TestDisplay);
  launch.deadlineSeconds = 600;  // a busy machine's server is slow to answer about a screen this large
  PlayerRun run = LaunchPlayer(launch);
  const std::string report =
      "@_zverror2:grab.zvs*Out of memory! (the script's memory budget of 64 MiB was reached; ZV_MEMORY_BUDGET sets it)\n";
  EXPECT_EQ(run.output.substr(0, report.size()), report) << run.output << run.errors;
  // The player's own start-up plus the budget; the screen alone is 1 GiB.
  EXPECT_LT(run.peakKilobytes, 512 * 1024L) << "the grab was made";
  EXPECT_TRUE(ReadFileText(dir.File("desk.png")).empty());
}

// A snapshot of a desktop whose picture the budget can just hold: the grab's
// bitmap and the buffers it is read through are charged together before
// any of them exists, and the server's image is asked for a band of rows at
// a time, so that the run holds little more than the budget above a run
// that grabs nothing (before, a whole image of the screen, Xlib's copy of
// it and its conversion were held at once: twice the screen's picture).
TEST(RealDesktop, ADesktopGrabHoldsNoMoreThanTheBudget) {
  XvfbServer server(std::vector<std::string>{"-screen", "0", "3800x3600x24"});
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb with a 3800 x 3600 screen";
  TestDisplay = server.display();
  TempDir dir;
  const int64_t budgetMiB = 64;
  // ASan keeps freed blocks for a while: the peak is to show what is held.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0";
  auto run = [&](const std::string& name, const std::string& script) {
    WriteFileBytes(dir.File(name + ".zva"), SimpleApplet(script, name + ".zvs"));
    PlayerLaunch launch;
    launch.args = {dir.File(name + ".zva"), "-DEBUGDEVICE", "1"};
    launch.cwd = dir.path();
    launch.env = {"ZV_MEMORY_BUDGET=" + std::to_string(budgetMiB), "ASAN_OPTIONS=" + asanOptions};
    AddPlayerOnDisplay(&launch.env, TestDisplay);
    launch.deadlineSeconds = 300;
    launch.ownPeak = true;
    return LaunchPlayer(launch);
  };
  PlayerRun idle = run("idle", "local n = 1\n");
  ASSERT_EQ(idle.status, 0) << idle.output << idle.errors;
  // What a byte of pictures holds in this build: a sanitizer's shadow
  // memory makes it more than one.
  const int filledMiB = 48;  // within the budget
  PlayerRun filled = run("filled", FilledBrushScript(filledMiB));
  ASSERT_EQ(filled.status, 0) << filled.output << filled.errors;
  const double held = HeldPerPictureByte(idle.peakKilobytes, filled.peakKilobytes, filledMiB);
  ASSERT_GT(held, 0.9) << "the filled brush is held: " << idle.peakKilobytes << " KiB idle, " << filled.peakKilobytes
                        << " KiB filled";
  PlayerRun grab = run("grab", "local n = 1\nSaveSnapshot(\"" + dir.File("desk.png") + "\", #SNAPDESKTOP, #IMGFMT_PNG)\n");
  // Either the snapshot is saved or the budget ends the script at its line.
  const std::string report =
      "@_zverror2:grab.zvs*Out of memory! (the script's memory budget of 64 MiB was reached; ZV_MEMORY_BUDGET sets it)\n";
  if (grab.status == 0) EXPECT_FALSE(ReadFileText(dir.File("desk.png")).empty());
  else EXPECT_EQ(grab.output.substr(0, report.size()), report) << grab.output << grab.errors;
  const int64_t above = grab.peakKilobytes - idle.peakKilobytes;
  EXPECT_LT(above, long((budgetMiB + 16) * 1024 * held)) << "held above an idle run, in KiB (the screen's picture is "
                                            << 3800 * 3600 * 4 / 1024 << ")";
}

}  // namespace
