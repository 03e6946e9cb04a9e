// The real program in a real X server: what the window shows on the screen
// is what the display dump says, and both are the applet's display.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"
#include "zv_test_programs.h"


namespace {

// The test's X server's display, once it runs.
const char* TestDisplay = nullptr;

// Runs a command line on the test's X display and returns its output.
std::string RunOnX(const std::string& command) { return RunOnDisplay(TestDisplay, command); }

// The picture's pixels as 8-bit RGB bytes, with its size first.
std::string Pixels(const std::string& png) { return RunOnX("convert " + png + " -format '%wx%h ' -write info:- -depth 8 rgb:-"); }

// The player on an applet of 72 x 40 in 0x3366CC titled title, waiting a
// minute, on the test's X display with the extra environment entries.
struct PlayerOnX {
  PlayerOnX(const TempDir& dir, const char* title, std::vector<std::string> env) {
    AppletWriter w;
    w.DisplaySize(72, 40).DisplayColor(0x3366CC).Title(title).Script(CompileForTest("wait(3600, #SECONDS)\n", "x.zvs"));
    WriteFileBytes(dir.File("x.zva"), w.Build());
    AddPlayerOnDisplay(&env, TestDisplay);
    pid = SpawnWithOutput({ZV_PLAYER_PATH, dir.File("x.zva")}, env);
    unsigned long id = pid > 0 ? AwaitWindowNamed(TestDisplay, title) : 0;
    if (id != 0) window = std::to_string(id);
  }
  // The break ends the script; the player's status.
  int End() { return EndWithBreak(&pid); }
  ~PlayerOnX() { End(); }
  pid_t pid = -1;
  std::string window;
};

// Waits until the window shows the display's colour on the screen (until
// the first frame has reached it the window is black); what it showed last,
// as Pixels gives it, goes to seen.
bool AwaitFirstFrame(const std::string& window, const std::string& shot, std::string* seen) {
  return WaitUntil([&] {
    RunOnX("import -window " + window + " " + shot);
    *seen = Pixels(shot);
    return seen->size() > 3 && seen->find("\x33\x66\xCC", 0) != std::string::npos;
  });
}

TEST(RealWindow, TheWindowShowsWhatTheDumpSaysAndItsInputReachesTheQueue) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TestDisplay = x.display();
  TempDir dir;
  PlayerOnX player(dir, "ZvSmoke", {"ZV_DUMP_DISPLAY=" + dir.File("dump.png"), "ZV_HOST_TRACE=" + dir.File("trace.txt")});
  ASSERT_GT(player.pid, 0);
  const std::string& id = player.window;
  ASSERT_FALSE(id.empty()) << "step: the window named ZvSmoke";

  // What the screen shows.
  std::string seen;
  EXPECT_TRUE(AwaitFirstFrame(id, dir.File("shot.png"), &seen)) << "step: the first frame on the screen";

  // Real keys and clicks, until the last one has been through the pump.
  RunOnX("xdotool windowfocus --sync " + id + " key shift+a mousemove --window " + id +
         " 5 6 click 1 key F11 key Escape");
  std::string trace;
  EXPECT_TRUE(WaitUntil([&] {
    std::ifstream f(dir.File("trace.txt"));
    trace.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return trace.find("event key 0 0 275\n") != std::string::npos;
  })) << "step: the last key through the pump";

  int status = player.End();  // the dump is written on the way out
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string dumped = Pixels(dir.File("dump.png"));
  std::string expected = "72x40 ";
  for (int i = 0; i < 72 * 40; i++) expected += "\x33\x66\xCC";
  EXPECT_TRUE(dumped == expected) << "the dump is not the applet's display";
  EXPECT_TRUE(seen == dumped) << "the window does not show the dump";

  // The release of Shift comes before that of A: the release says 'A' without it.
  size_t keys = trace.find("event key 1 1 65\n");
  ASSERT_NE(keys, std::string::npos) << trace;
  EXPECT_EQ(trace.substr(keys),
            "event key 1 1 65\n"
            "event key 0 0 65\n"
            "event leftmouse 5 6 1\n"
            "event leftmouse 5 6 0\n"
            "event key 1 0 278\n"
            "event key 0 0 278\n"
            "event key 1 0 275\n"
            "event key 0 0 275\n");
}

// The window the desktop first sees is the display's own: it is mapped once
// and kept, not shown, destroyed and made again when its renderer starts.
TEST(RealWindow, TheDisplaysWindowIsMappedOnceAndKept) {
  XvfbServer x;
  ASSERT_TRUE(x.ready()) << "step: starting Xvfb";
  TestDisplay = x.display();
  TopLevelWatch watch(TestDisplay);
  ASSERT_TRUE(watch.ready()) << "step: watching the root window";
  TempDir dir;
  PlayerOnX player(dir, "ZvOnce", {});
  ASSERT_GT(player.pid, 0);
  ASSERT_FALSE(player.window.empty()) << "step: the window named ZvOnce";
  std::string seen;
  EXPECT_TRUE(AwaitFirstFrame(player.window, dir.File("shot.png"), &seen)) << "step: the first frame on the screen";
  EXPECT_EQ(watch.Mapped(), std::vector<unsigned long>{std::stoul(player.window)});
  EXPECT_TRUE(WindowViewable(TestDisplay, std::stoul(player.window)));
}

}  // namespace
