// The zenity back end proven in a real X server: the player opens a string
// requester on an X display of its own (Xvfb, started and stopped here),
// xdotool types an answer and presses Return, and the script prints what it
// got.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/x_display.h"

extern char** environ;

namespace {

// The test's X server's display, once it runs.
const char* TestDisplay = nullptr;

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
  std::vector<std::string> env{std::string("DISPLAY=") + TestDisplay};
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

// What the user does once the requester's window is there: each entry is
// one xdotool command after "xdotool" (each given at most a minute).
using UserActions = std::vector<std::vector<std::string>>;

// Runs source in the player (with the options) on the test's X display
// while the user acts on the window of that title; returns the player's
// run. A step the user could not take is added to the run's errors.
PlayerRun RunWithUser(const std::string& source, const UserActions& actions,
                      const std::string& window = "Zorvane smoke", const std::vector<std::string>& options = {}) {
  std::string missed;
  std::thread user([&actions, &window, &missed] {
    // The requester's window, by its title as every toolkit sets it.
    unsigned long id = AwaitWindowNamed(TestDisplay, window, 120);
    if (id == 0) {
      missed = "step: the requester's window \"" + window + "\" never appeared\n";
      return;
    }
    std::string number = std::to_string(id);
    // The keys go where the focus is: with no window manager to give it,
    // the user puts it there, and again while it does not stay.
    for (int attempt = 0; attempt < 10 && !AwaitInputFocus(TestDisplay, id, attempt == 0 ? 0 : 6); attempt++)
      Finish(Start({"timeout", "60", "xdotool", "windowfocus", number}));
    if (!AwaitInputFocus(TestDisplay, id, 1)) {
      missed = "step: the focus on the requester's window\n";
      return;
    }
    // A user looks at the requester before typing: zenity takes keys only
    // once its widgets are up, so the user waits until the window shows
    // what the toolkit drew, and the focus is still there.
    if (!AwaitWindowDrawn(TestDisplay, id, 120)) {
      missed = "step: the requester's window showing what zenity drew\n";
      return;
    }
    if (!AwaitInputFocus(TestDisplay, id, 60)) {
      missed = "step: the focus on the drawn requester's window\n";
      return;
    }
    for (const std::vector<std::string>& action : actions) {
      std::vector<std::string> words{"timeout", "60", "xdotool"};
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
  PlayerLaunch launch;
  launch.args = words;
  launch.env = {std::string("DISPLAY=") + TestDisplay, "SDL_VIDEODRIVER=x11", "ZV_REQUESTER_ANSWERS=",
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
  launch.deadlineSeconds = 240;
  PlayerRun run = LaunchPlayer(launch);
  user.join();
  run.errors = missed + run.errors;
  return run;
}

// One test, one X server: the requesters open one after another, so that no
// key meant for one reaches another. (SystemRequest and the screen-mode
// requester are the player's own boxes wherever zenity could show them:
// x_message_box_test.cpp.)
#define SKIP_WITHOUT_PROGRAMS()                                   \
  for (const char* program : {"zenity", "Xvfb", "xdotool"})       \
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps adds it)"

TEST(ZenityRequester, RequestersAreAnsweredByAUserInARealXServer) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TestDisplay = server.display();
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

}  // namespace
