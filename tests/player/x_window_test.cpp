// The real program in a real X server: what the window shows on the screen
// is what the display dump says, and both are the applet's display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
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
#include "tools/zvpack/applet_writer.h"

extern char** environ;

namespace {

const char* kDisplay = ":91";

pid_t Spawn(const std::vector<std::string>& words, const std::vector<std::string>& env) {
  std::vector<std::string> w(words), e(env);
  std::vector<char*> argv, envp;
  for (std::string& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : e) envp.push_back(s.data());
  for (char** p = environ; *p != nullptr; p++) envp.push_back(*p);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Runs a command line on the test's X display and returns its output.
std::string RunOnX(const std::string& command) {
  std::string line = std::string("DISPLAY=") + kDisplay + " " + command + " 2>/dev/null";
  FILE* p = popen(line.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

class XServer {
 public:
  XServer() {
    pid_ = Spawn({"Xvfb", kDisplay, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {});
    for (int i = 0; i < 200 && pid_ > 0 && !Ready(); i++) usleep(50000);
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Ready() { return system((std::string("xdpyinfo -display ") + kDisplay + " >/dev/null 2>&1").c_str()) == 0; }

 private:
  pid_t pid_ = -1;
};

// The picture's pixels as 8-bit RGB bytes, with its size first.
std::string Pixels(const std::string& png) { return RunOnX("convert " + png + " -format '%wx%h ' -write info:- -depth 8 rgb:-"); }

// The player on an applet of 72 x 40 in 0x3366CC titled title, waiting a
// minute, on the test's X display with the extra environment entries.
struct PlayerOnX {
  PlayerOnX(const TempDir& dir, const char* title, std::vector<std::string> env) {
    AppletWriter w;
    w.DisplaySize(72, 40).DisplayColor(0x3366CC).Title(title).Script(CompileForTest("wait(60, #SECONDS)\n", "x.zvs"));
    WriteFileBytes(dir.File("x.zva"), w.Build());
    // No session bus: the test's X server has none, and libdbus would try
    // to start one through it (and keep its allocation until exit).
    env.insert(env.end(), {"SDL_VIDEODRIVER=x11", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                           std::string("DISPLAY=") + kDisplay});
    pid = Spawn({ZV_PLAYER_PATH, dir.File("x.zva")}, env);
    if (pid > 0) window = RunOnX(std::string("timeout 20 xdotool search --sync --name '^") + title + "$'");
    while (!window.empty() && window.back() == '\n') window.pop_back();
  }
  // The break ends the script; the player's status.
  int End() {
    int status = -1;
    if (pid > 0) {
      kill(pid, SIGINT);
      waitpid(pid, &status, 0);
      pid = -1;
    }
    return status;
  }
  ~PlayerOnX() { End(); }
  pid_t pid = -1;
  std::string window;
};

// One X server for the whole check: a second test would race for the display.
TEST(RealWindow, TheWindowShowsWhatTheDumpSaysAndItsInputReachesTheQueue) {
  XServer x;
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start on " << kDisplay;
  TempDir dir;
  PlayerOnX player(dir, "ZvSmoke", {"ZV_DUMP_DISPLAY=" + dir.File("dump.png"), "ZV_HOST_TRACE=" + dir.File("trace.txt")});
  ASSERT_GT(player.pid, 0);
  const std::string& id = player.window;
  ASSERT_FALSE(id.empty()) << "no window named ZvSmoke";

  // What the screen shows; until the first frame has reached it the window is black.
  std::string shot = dir.File("shot.png");
  std::string seen;
  for (int i = 0; i < 100; i++) {
    RunOnX("import -window " + id + " " + shot);
    seen = Pixels(shot);
    if (seen.size() > 3 && seen.find("\x33\x66\xCC", 0) != std::string::npos) break;
    usleep(50000);
  }

  // Real keys and clicks, until the last one has been through the pump.
  RunOnX("xdotool windowfocus --sync " + id + " key shift+a mousemove --window " + id +
         " 5 6 click 1 key F11 key Escape");
  std::string trace;
  for (int i = 0; i < 100 && trace.find("event 3 0 0 275\n") == std::string::npos; i++) {
    usleep(50000);
    std::ifstream f(dir.File("trace.txt"));
    trace.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  int status = player.End();  // the dump is written on the way out
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string dumped = Pixels(dir.File("dump.png"));
  std::string expected = "72x40 ";
  for (int i = 0; i < 72 * 40; i++) expected += "\x33\x66\xCC";
  EXPECT_TRUE(dumped == expected) << "the dump is not the applet's display";
  EXPECT_TRUE(seen == dumped) << "the window does not show the dump";

  // The release of Shift comes before that of A: the release says 'A' without it.
  size_t keys = trace.find("event 3 1 1 65\n");
  ASSERT_NE(keys, std::string::npos) << trace;
  EXPECT_EQ(trace.substr(keys),
            "event 3 1 1 65\n"
            "event 3 0 0 65\n"
            "event 1 5 6 1\n"
            "event 1 5 6 0\n"
            "event 3 1 0 278\n"
            "event 3 0 0 278\n"
            "event 3 1 0 275\n"
            "event 3 0 0 275\n");
}

}  // namespace
