// The zenity back end proven in a real X server: the player opens a string
// requester on an X display of its own (Xvfb :92, started and stopped here),
// xdotool types an answer and presses Return, and the script prints what it
// got.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/support/player_run.h"

extern char** environ;

namespace {

const char kDisplay[] = ":92";

bool Installed(const char* program) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Starts argv[0] (looked up on PATH) on the test display; its output goes
// to outFd (or nowhere when -1). Returns the process id, or -1.
pid_t Start(const std::vector<std::string>& words, int outFd = -1) {
  std::vector<std::string> args(words);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{std::string("DISPLAY=") + kDisplay};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  for (char** e = environ; *e != nullptr; e++)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int Finish(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the words to their end and returns what they printed.
std::string Output(const std::vector<std::string>& words) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  pid_t pid = Start(words, fds[1]);
  close(fds[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(fds[0]);
  Finish(pid);
  return text;
}

// The X server of the test, stopped when the test ends.
class XServer {
 public:
  XServer() {
    pid_ = Start({"Xvfb", kDisplay, "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    // Ready once its socket exists (it gives up after 20 s).
    std::string socket = std::string("/tmp/.X11-unix/X") + (kDisplay + 1);
    for (int i = 0; i < 400 && pid_ > 0; i++) {
      struct stat st;
      if (stat(socket.c_str(), &st) == 0 && OwnsLock()) {
        ready_ = true;
        break;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(50000);
    }
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Finish(pid_);
    }
  }
  bool ready() const { return ready_; }

 private:
  // The display is ours, not another server's that was there first.
  bool OwnsLock() const {
    std::ifstream lock(std::string("/tmp/.X") + (kDisplay + 1) + "-lock");
    pid_t owner = 0;
    return bool(lock >> owner) && owner == pid_;
  }

  pid_t pid_ = -1;
  bool ready_ = false;
};

// What the user does once the requester's window is there: each entry is
// one xdotool command after "xdotool" (each given at most 10 s).
using UserActions = std::vector<std::vector<std::string>>;

// Runs source in the player (with the options) on the test's X display
// while the user acts on the window of that name (a pattern); returns the
// player's run.
PlayerRun RunWithUser(const std::string& source, const UserActions& actions,
                      const std::string& window = "^Zorvane smoke$", const std::vector<std::string>& options = {}) {
  std::thread user([&actions, &window] {
    std::string id = Output({"timeout", "20", "xdotool", "search", "--sync", "--name", window});
    id = id.substr(0, id.find('\n'));
    if (id.empty()) return;
    Finish(Start({"timeout", "10", "xdotool", "windowfocus", "--sync", id}));
    // A user looks at the requester before typing: zenity takes keys only
    // once its widgets are up, a moment after its window is mapped.
    usleep(1000000);
    for (const std::vector<std::string>& action : actions) {
      std::vector<std::string> words{"timeout", "10", "xdotool"};
      words.insert(words.end(), action.begin(), action.end());
      Finish(Start(words));
    }
  });
  TempDir dir;
  WriteFileBytes(dir.File("ask.zva"), SimpleApplet(source, "ask.zvs"));
  // No session bus: the test's X server has none, and libdbus would try to
  // start one through it (and keep its allocation until exit).
  std::vector<std::string> words{dir.File("ask.zva"), "-DEBUGDEVICE", "1"};
  words.insert(words.end(), options.begin(), options.end());
  PlayerRun run = RunPlayerProgramUntilSignal(
      words, 0,
      {std::string("DISPLAY=") + kDisplay, "SDL_VIDEODRIVER=x11", "ZV_REQUESTER_ANSWERS=",
       "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
  user.join();
  return run;
}

// One test, one X server: the requesters open one after another, so that no
// key meant for one reaches another.
#define SKIP_WITHOUT_PROGRAMS()                                   \
  for (const char* program : {"zenity", "Xvfb", "xdotool"})       \
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps adds it)"

TEST(ZenityRequester, RequestersAreAnsweredByAUserInARealXServer) {
  SKIP_WITHOUT_PROGRAMS();
  XServer server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start on " << kDisplay;
  TempDir drawer;
  const struct {
    std::string source;
    UserActions actions;
    std::string output;
  } cases[] = {
      // Typed text comes back as typed; the requester's own texts are plain data.
      {"local s = StringRequest('Zorvane smoke', 'Your_name & <b>text</b> 100%s\\\\n?')\n"
       "DebugPrint('[' .. s .. ']')\n",
       {{"type", "--delay", "20", "typed <b>&</b> 100%s"}, {"key", "Return"}},
       "[typed <b>&</b> 100%s]\n"},
      // The button list starts with its cursor on the first button: one step
      // down is the second; a label may start with "-".
      {"DebugPrint(SystemRequest('Zorvane smoke', 'Pick <one>', '-Yes|Maybe|No'))\n",
       {{"key", "Down"}, {"key", "Return"}},
       "2\n"},
      // On the requester task: a save requester started in a drawer of the
      // test's own, where a new name is typed.
      {"DebugPrint(FileRequest('Zorvane smoke', 'txt', #REQ_SAVEMODE, '" + drawer.path() + "', 'x.txt'))\n",
       {{"key", "ctrl+a"}, {"type", "--delay", "20", "new name.txt"}, {"key", "Return"}},
       drawer.path() + "/new name.txt\n"},
  };
  for (const auto& c : cases) {
    PlayerRun run = RunWithUser(c.source, c.actions);
    EXPECT_EQ(run.status, 0) << c.source << run.errors;
    EXPECT_EQ(run.output, c.output) << c.source;
  }
}

// The screen-mode requester of an own screen (OWNSCREEN without BESTFIT)
// lists the modes the X server offers (Xvfb's one screen size), the current
// one first: Down and Return pick it and the script runs on it; OK (two
// Tabs away) with nothing picked takes it too; Escape cancels, and the
// start ends without a message.
TEST(ZenityRequester, TheScreenModeRequesterInARealXServer) {
  SKIP_WITHOUT_PROGRAMS();
  XServer server;
  ASSERT_TRUE(server.ready()) << "Xvfb did not start on " << kDisplay;
  const struct {
    UserActions actions;
    std::string output;
  } cases[] = {{{{"key", "Down"}, {"key", "Return"}}, "800 600\n"},
               {{{"key", "Tab"}, {"key", "Tab"}, {"key", "Return"}}, "800 600\n"},
               {{{"key", "Escape"}}, ""}};
  for (const auto& c : cases) {
    PlayerRun run = RunWithUser("DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRHOSTWIDTH), "
                                "GetAttribute(#DISPLAY, 0, #ATTRHOSTHEIGHT))\n",
                                c.actions, "^Zorvane$", {"-OWNSCREEN"});
    EXPECT_EQ(run.status, 0) << c.output << run.errors;
    EXPECT_EQ(run.output, c.output) << run.errors;
  }
}

}  // namespace
