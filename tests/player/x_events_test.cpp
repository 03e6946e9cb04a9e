// The real program in a real X server: key presses and mouse clicks made
// with xdotool reach the script's handlers and buttons, and the script ends
// by itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tools/zvpack/applet_writer.h"

// The parent's environment, copied after the extra entries Spawn is given.
extern char** environ;

namespace {

// One display number is shared by the Xvfb server, the DISPLAY given to the player and every
// xdpyinfo or xdotool call.
const char* kDisplay = ":93";

// Starts words with the extra environment, its standard output into outPath.
pid_t Spawn(const std::vector<std::string>& words, const std::vector<std::string>& env, const std::string& outPath) {
  std::vector<std::string> w(words), e(env);
  std::vector<char*> argv, envp;
  for (std::string& s : w) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : e) envp.push_back(s.data());
  for (char** p = environ; *p != nullptr; p++) envp.push_back(*p);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, and standard output is truncated into outPath; standard
  // error stays the test's own.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  // The p form searches PATH, so a bare "Xvfb" is found; a failed spawn is reported as -1.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string RunOnX(const std::string& command) {
  // DISPLAY is set for this one command only, and its errors are dropped, so only its output comes
  // back.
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

// xdpyinfo exits with 0 only once the server answers on the display.
bool XReady() { return system((std::string("xdpyinfo -display ") + kDisplay + " >/dev/null 2>&1").c_str()) == 0; }

// Waits up to 30 s for the process; -1 (after killing it) when it did not end.
int WaitForEnd(pid_t pid) {
  int status = -1;
  // 600 polls of 50 ms make the 30 s.
  for (int i = 0; i < 600; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(50000);
  }
  // Killed and reaped, so no zombie is left behind.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The click at (5,6) falls in the 20 by 20 button and fires both handlers; the one at (50,40)
// reaches only the window handler. After 20000 ms the timeout ends the loop.
const char* kScript = R"(
function key(m) DebugPrint("key", m.key) if m.key == "q" then done = 1 end end
function mdown(m) DebugPrint("mouse down") end
function down(m) DebugPrint("down", m.id, m.mousedown) end
function up(m) DebugPrint("up", m.id, m.mousedown) end
InstallEventHandler({onkeydown = key, onmousedown = mdown})
MakeButton(1, #SIMPLEBUTTON, 0, 0, 20, 20, {onmousedown = down, onmouseup = up})
done = 0
SetTimeout(1, function() DebugPrint("gave up") done = 1 end, 20000)
DebugPrint("ready")
while done == 0 do WaitEvent() end
DebugPrint("end")
)";

TEST(RealWindowEvents, KeysAndClicksReachTheScriptsCallbacks) {
  pid_t server = Spawn({"Xvfb", kDisplay, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {}, "/dev/null");
  ASSERT_GT(server, 0);
  // Up to 200 polls of 50 ms, 10 s in all.
  for (int i = 0; i < 200 && !XReady(); i++) usleep(50000);
  ASSERT_TRUE(XReady()) << "Xvfb did not start on " << kDisplay;

  TempDir dir;
  AppletWriter w;
  w.DisplaySize(80, 60).Title("ZvEvents").Script(CompileForTest(kScript, "x.zvs"));
  WriteFileBytes(dir.File("x.zva"), w.Build());
  pid_t player = Spawn({ZV_PLAYER_PATH, dir.File("x.zva")},
                       {"SDL_VIDEODRIVER=x11", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                        std::string("DISPLAY=") + kDisplay},
                       dir.File("out.txt"));
  ASSERT_GT(player, 0);
  // --sync waits for the window titled exactly ZvEvents, with timeout capping it at 20 s; the
  // window id is printed with a newline.
  std::string window = RunOnX("timeout 20 xdotool search --sync --name '^ZvEvents$'");
  while (!window.empty() && window.back() == '\n') window.pop_back();
  // Waiting for "ready" means the handlers are installed before any event is sent.
  for (int i = 0; i < 200 && ReadFileText(dir.File("out.txt")).find("ready") == std::string::npos; i++) usleep(50000);
  EXPECT_FALSE(window.empty()) << "no window named ZvEvents";
  if (!window.empty())
    RunOnX("xdotool windowfocus --sync " + window + " key b mousemove --window " + window +
           " 5 6 click 1 mousemove --window " + window + " 50 40 click 1 key q");

  // The player must end before its X server is stopped.
  int status = WaitForEnd(player);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFileText(dir.File("out.txt")),
            "ready\nkey b\nmouse down\ndown 1 1\nup 1 0\nmouse down\nkey q\nend\n");
}

}  // namespace
