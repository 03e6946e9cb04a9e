// The real program in a real X server: what the window shows on the screen
// is what the display dump says, and both are the applet's display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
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

TEST(RealWindow, TheWindowShowsWhatTheDumpSays) {
  XServer x;
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start on " << kDisplay;
  TempDir dir;
  AppletWriter w;
  w.DisplaySize(72, 40).DisplayColor(0x3366CC).Title("ZvSmoke").Script(CompileForTest("wait(60, #SECONDS)\n", "x.zvs"));
  WriteFileBytes(dir.File("x.zva"), w.Build());
  pid_t player = Spawn({ZV_PLAYER_PATH, dir.File("x.zva")},
                       // The X and GL libraries SDL loads (and unloads) keep
                       // memory to the end; the headless tests check the player's own.
                       {"SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                        std::string("DISPLAY=") + kDisplay, "ZV_DUMP_DISPLAY=" + dir.File("dump.png")});
  ASSERT_GT(player, 0);
  std::string id = RunOnX("timeout 20 xdotool search --sync --name '^ZvSmoke$'");
  while (!id.empty() && (id.back() == '\n')) id.pop_back();
  std::string shot = dir.File("shot.png");
  // Until the first frame has reached the screen the window is black.
  std::string seen;
  for (int i = 0; i < 100 && !id.empty(); i++) {
    RunOnX("import -window " + id + " " + shot);
    seen = Pixels(shot);
    if (seen.size() > 3 && seen.find("\x33\x66\xCC", 0) != std::string::npos) break;
    usleep(50000);
  }
  kill(player, SIGINT);  // the break ends the script; the dump is written on the way out
  int status = 0;
  waitpid(player, &status, 0);
  ASSERT_FALSE(id.empty()) << "no window named ZvSmoke";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string dumped = Pixels(dir.File("dump.png"));
  std::string expected = "72x40 ";
  for (int i = 0; i < 72 * 40; i++) expected += "\x33\x66\xCC";
  EXPECT_TRUE(dumped == expected) << "the dump is not the applet's display";
  EXPECT_TRUE(seen == dumped) << "the window does not show the dump";
}

}  // namespace
