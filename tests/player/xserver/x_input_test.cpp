// Input and hiding on a real X server (Xvfb), with and without a window
// manager (openbox): the click that activates the window is the script's,
// hiding takes the window off the screen where nothing minimises it, the key
// combinations the player takes never reach the script, and a borderless
// window follows the pointer only while its drag strip is held.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"
#include "zv_test_programs.h"

namespace {

const char* TestDisplay = nullptr;

std::string RunOnX(const std::string& command) { return RunOnDisplay(TestDisplay, command + " 2>&1; true"); }

// Says what it sees; ends on the key q, or when the test gives up on it.
const char* kScript = R"(
function down(m) DebugPrint("down", MouseX(), MouseY()) end
function key(m) DebugPrint("key", m.key) if m.key == "q" then done = 1 end end
function hidden() DebugPrint("hidden") end
function shown() DebugPrint("shown") end
InstallEventHandler({onmousedown = down, onkeydown = key, HideWindow = hidden, ShowWindow = shown})
done = 0
SetTimeout(1, function() DebugPrint("timed out") done = 1 end, 240000)
DebugPrint("ready")
repeat WaitEvent() until done == 1
DebugPrint("end")
)";

// The player on the test's display, its window 100 x 80 at x, 150.
struct Player {
  Player(const TempDir& dir, const std::string& title, const std::vector<std::string>& options = {},
         std::vector<std::string> env = {}, int x = 200)
      : out(dir.File(title + ".txt")) {
    AppletWriter w;
    w.DisplaySize(100, 80).DisplayPosition(x, 150).Title(title).Script(CompileForTest(kScript, "x.zvs"));
    std::string applet = dir.File(title + ".zva");
    WriteFileBytes(applet, w.Build());
    window = StartReadyPlayer(TestDisplay, ZV_PLAYER_PATH, applet, title, options, env, out, &pid);
  }
  ~Player() { EndWithBreak(&pid); }
  std::string Output() const { return ReadFileText(out); }
  // Waits until the output holds the text (lines end with "\n").
  bool Says(const std::string& text) const {
    return WaitUntil([&] { return Output().find(text) != std::string::npos; }, 60);
  }
  // Waits until the output holds the text count times.
  bool SaysTimes(const std::string& text, int count) const {
    return WaitUntil(
        [&] {
          int n = 0;
          std::string o = Output();
          for (size_t at = o.find(text); at != std::string::npos; at = o.find(text, at + 1)) n++;
          return n >= count;
        },
        60);
  }
  // A quick click (press and release without a pause) at x, y of the window.
  void Click(int x, int y) const {
    int wx = 0, wy = 0;
    WindowPlace(TestDisplay, window, &wx, &wy);
    RunOnX("xdotool " + PointerMoveWords(TestDisplay, wx + x, wy + y) + "click 1");
  }
  std::string out;
  pid_t pid = -1;
  unsigned long window = 0;
};

// Each test on an X server of its own.
class RealInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
    TestDisplay = server.display();
  }
  XvfbServer server;
  TempDir dir;
};

std::string Place(unsigned long window) {
  int x = 0, y = 0;
  if (!WindowPlace(TestDisplay, window, &x, &y)) return "gone";
  return std::to_string(x) + "," + std::to_string(y);
}

// Openbox activates a window on the click into it; SDL drops a click that
// comes with the focus unless told otherwise. Each activating click is the
// script's OnMouseDown.
TEST_F(RealInput, TheClickThatActivatesTheWindowReachesTheScript) {
  WindowManager manager(TestDisplay, dir.path());
  ASSERT_TRUE(manager.ready()) << "step: starting openbox";
  // Another window to take the focus: a second player, further right.
  Player other(dir, "ZvOther", {}, {}, 500);
  ASSERT_NE(other.window, 0u) << "step: the other window";
  Player player(dir, "ZvActivate");
  ASSERT_NE(player.window, 0u) << "step: the player's window";
  for (int i = 1; i <= 3; i++) {
    RunOnX("xdotool windowactivate --sync " + std::to_string(other.window));
    ASSERT_TRUE(AwaitInputFocus(TestDisplay, other.window)) << "step: the other window active, round " << i;
    player.Click(40, 30);
    EXPECT_TRUE(player.SaysTimes("down 40 30\n", i)) << "round " << i << ": " << player.Output();
    EXPECT_TRUE(AwaitInputFocus(TestDisplay, player.window)) << "round " << i;
  }
  EXPECT_EQ(other.Output(), "ready\n");
}

// With no window manager nothing minimises a window: the hidden display's
// window leaves the screen, so a click there is nobody's; shown again, the
// window is back and its clicks are the display's.
TEST_F(RealInput, HidingWithoutAWindowManagerTakesTheWindowOffTheScreen) {
  Player player(dir, "ZvHide");
  ASSERT_NE(player.window, 0u) << "step: the player's window";
  kill(player.pid, SIGUSR1);
  ASSERT_TRUE(player.Says("hidden\n")) << player.Output();
  EXPECT_TRUE(WaitUntil([&] { return !WindowViewable(TestDisplay, player.window); }, 60))
      << "the hidden display's window is still on the screen";
  RunOnX("xdotool " + PointerMoveWords(TestDisplay, 240, 180) + "click 1");
  kill(player.pid, SIGUSR2);
  ASSERT_TRUE(player.Says("shown\n")) << player.Output();
  EXPECT_TRUE(WaitUntil([&] { return WindowViewable(TestDisplay, player.window); }, 60));
  EXPECT_EQ(Place(player.window), "200,150");
  player.Click(40, 30);
  EXPECT_TRUE(player.Says("down 40 30\n")) << player.Output();
  EXPECT_EQ(EndWithBreak(&player.pid), 0);
  EXPECT_EQ(player.Output(), "ready\nhidden\nshown\ndown 40 30\n");
}

// command+Return switches to full screen and back, command+H hides: the
// script sees none of these keys, only what they do, and the keys after them.
TEST_F(RealInput, TheKeysThePlayerTakesNeverReachTheScript) {
  std::string trace = dir.File("trace.txt");
  Player player(dir, "ZvKeys", {}, {"ZV_HOST_TRACE=" + trace});
  ASSERT_NE(player.window, 0u) << "step: the player's window";
  // Each switch makes the window anew; the keys go to the one there is.
  auto Keys = [&](const std::string& keys) {
    unsigned long id = AwaitWindowNamed(TestDisplay, "ZvKeys");
    return RunOnX("xdotool mousemove --window " + std::to_string(id) + " 20 20 windowfocus --sync " +
                  std::to_string(id) + " key " + keys);
  };
  auto Traced = [&](const std::string& line) {
    return WaitUntil([&] { return ReadFileText(trace).find(line) != std::string::npos; }, 60);
  };
  std::string said = Keys("super+Return");
  ASSERT_TRUE(Traced("mode 1\n")) << "step: to full screen; xdotool said: " << said;
  said = Keys("super+Return");
  ASSERT_TRUE(Traced("mode 0\n")) << "step: back to a window; xdotool said: " << said;
  said = Keys("super+h");
  ASSERT_TRUE(player.Says("hidden\n")) << said << player.Output();
  kill(player.pid, SIGUSR2);
  ASSERT_TRUE(player.Says("shown\n")) << player.Output();
  Keys("b q");
  int status = WaitForEnd(player.pid, 120);
  player.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(player.Output(), "ready\nhidden\nshown\nkey b\nkey q\nend\n");
}

// A borderless window is dragged by the strip where a title bar would be.
// A quick click there moves nothing, and the window does not follow the
// pointer afterwards; a press held while the pointer moves drags the window
// by as much, and the release leaves it there.
TEST_F(RealInput, ABorderlessWindowFollowsThePointerOnlyWhileItsStripIsHeld) {
  WindowManager manager(TestDisplay, dir.path());
  ASSERT_TRUE(manager.ready()) << "step: starting openbox";
  Player player(dir, "ZvDrag", {"-BORDERLESS"});
  ASSERT_NE(player.window, 0u) << "step: the player's window";
  ASSERT_TRUE(WaitUntil([&] { return Place(player.window) == "200,150"; }, 60)) << Place(player.window);

  // The quick click, then the pointer wanders off; a click into the window's
  // body afterwards is the script's (a move still going on would take it).
  player.Click(50, 5);
  RunOnX("xdotool mousemove --sync 600 500 mousemove --sync 650 520");
  player.Click(50, 40);
  EXPECT_TRUE(player.Says("down 50 40\n")) << player.Output();
  EXPECT_EQ(Place(player.window), "200,150");

  // A real drag: press, move with the button held (the window follows),
  // release, and the pointer goes on without it.
  RunOnX("xdotool mousemove --sync 250 155 mousedown 1 mousemove --sync 260 165 mousemove --sync 280 185 "
         "mousemove --sync 300 205");
  EXPECT_TRUE(WaitUntil([&] { return Place(player.window) == "250,200"; }, 60)) << Place(player.window);
  RunOnX("xdotool mouseup 1 mousemove --sync 600 500 mousemove --sync 650 520");
  player.Click(50, 40);
  EXPECT_TRUE(player.SaysTimes("down 50 40\n", 2)) << player.Output();
  EXPECT_EQ(Place(player.window), "250,200");
  // The strip's presses were no clicks of the display.
  EXPECT_EQ(EndWithBreak(&player.pid), 0);
  EXPECT_EQ(player.Output(), "ready\ndown 50 40\ndown 50 40\n");
}

// Whether the process's main thread sleeps (its state in /proc/<pid>/stat,
// after the name in parentheses, is S).
bool MainThreadAsleep(pid_t pid) {
  std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close + 1, 3, " S ") == 0;
}

// README's first applet waits for a click. A press and its release sent
// with no pause between them (XTest through xdotool) reach the player
// together, and each ends one WaitLeftMouse; a key pressed and released
// so ends WaitKeyDown. Each is sent once the script sleeps in its wait;
// without a window manager and under openbox.
TEST_F(RealInput, AClickOrKeyWithNoPauseEndsItsWait) {
  AppletWriter w;
  w.DisplaySize(100, 80).DisplayPosition(200, 150).Title("ZvHello").Script(CompileForTest(
      "DebugPrint(\"ready\")\n"
      "for i = 1, 3 do\nWaitLeftMouse()\nDebugPrint(\"clicked\", i)\nend\n"
      "WaitKeyDown(\"a\")\nDebugPrint(\"typed\")\n",
      "hello.zvs"));
  std::string applet = dir.File("hello.zva");
  WriteFileBytes(applet, w.Build());
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
    std::unique_ptr<WindowManager> manager;
    if (managed) {
      manager = std::make_unique<WindowManager>(TestDisplay, dir.path());
      ASSERT_TRUE(manager->ready()) << "step: starting openbox";
    }
    std::string out = dir.File(managed ? "managed.txt" : "plain.txt");
    pid_t pid = -1;
    struct Ender {
      pid_t* pid;
      ~Ender() { EndWithBreak(pid); }
    } ender{&pid};
    unsigned long window = StartReadyPlayer(TestDisplay, ZV_PLAYER_PATH, applet, "ZvHello", {}, {}, out, &pid);
    ASSERT_NE(window, 0u) << "step: the player's window";
    auto Says = [&](const std::string& text) {
      return WaitUntil([&] { return ReadFileText(out).find(text) != std::string::npos && MainThreadAsleep(pid); },
                       60);
    };
    std::string id = std::to_string(window);
    for (int i = 1; i <= 3; i++) {
      ASSERT_TRUE(Says(i == 1 ? "ready\n" : "clicked " + std::to_string(i - 1) + "\n")) << ReadFileText(out);
      int x = 0, y = 0;
      ASSERT_TRUE(WindowPlace(TestDisplay, window, &x, &y)) << "step: the window's place";
      RunOnX("xdotool " + PointerMoveWords(TestDisplay, x + 50, y + 40) + "mousedown 1 mouseup 1");
    }
    ASSERT_TRUE(Says("clicked 3\n")) << ReadFileText(out);
    RunOnX("xdotool windowfocus --sync " + id + " keydown a keyup a");
    int status = WaitForEnd(pid, 60);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFileText(out), "ready\nclicked 1\nclicked 2\nclicked 3\ntyped\n");
  }
}

}  // namespace
