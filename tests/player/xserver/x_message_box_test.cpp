// Message boxes on a real X server (Xvfb, started and stopped here): the
// error report is a box the user answers, also after the display's window
// has gone and before it opened, and its text is on standard error too;
// an open SystemRequest box leaves the player listening: a break, a hang-up
// and a lost X server end the run through its shutdown (the file it wrote
// whole, T: gone, the box closed), and the commodity's quit closes the box
// for the script's CloseWindow handler. The boxes take the keyboard focus
// themselves, with a window manager and without one, and the keyboard alone
// answers them: Tab, Shift+Tab, Left and Right move the focus among the
// buttons, Return takes the focused one, Escape the rightmost; the
// screen-mode requester's list starts on the current mode.
//
// The test looks only at the box programs of its own players: its
// descendants. It adopts what its players leave behind (a child subreaper),
// so that a box outliving its player is still one of them, and a box that
// another player shows elsewhere on the machine never is.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/wakeups.h"
#include "tests/player/support/x_connection.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"

namespace {

// The name the player gives the program that shows its message boxes.
const char kBoxProgram[] = "ZorvanePlayer-message-box";

bool Installed(const char* program) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

#define SKIP_WITHOUT_PROGRAMS()                     \
  for (const char* program : {"Xvfb", "xdotool"})  \
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps adds it)"

// Orphans of this test's players come to the test, not to the machine's
// first process: they stay among its descendants.
class AdoptOrphans : public testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
};
testing::Environment* const kAdoptOrphans = testing::AddGlobalTestEnvironment(new AdoptOrphans);

// The parent of a process, from /proc/<pid>/stat (after the name in
// parentheses: the state, then the parent); -1 when it is gone.
pid_t ParentOf(pid_t pid) {
  std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long parent = -1;
  fields >> state >> parent;
  return fields ? pid_t(parent) : -1;
}

// Whether the process descends from this test.
bool StartedHere(pid_t pid) {
  for (int depth = 0; depth < 64 && pid > 1; depth++) {
    pid = ParentOf(pid);
    if (pid == getpid()) return true;
  }
  return false;
}

// The arguments of every message box program this test's players started
// that still runs, each as its words (the title, the text and the buttons
// follow the name).
std::vector<std::vector<std::string>> BoxPrograms() {
  std::vector<std::vector<std::string>> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string line = ReadFileText(std::string("/proc/") + e->d_name + "/cmdline");
    if (line.rfind(kBoxProgram, 0) != 0 || !StartedHere(pid_t(std::atol(e->d_name)))) continue;
    std::vector<std::string> words;
    size_t start = 0;
    while (start < line.size()) {
      size_t end = line.find('\0', start);
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    if (!words.empty() && words[0] == kBoxProgram) found.push_back(words);
  }
  closedir(proc);
  return found;
}

// Runs body on the server without a window manager, then under openbox
// (when it is installed) with the configuration given (WindowManager);
// body learns which.
void OnEachDesktop(const XvfbServer& server, const std::function<void(bool managed)>& body,
                   const std::string& config = "") {
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
    if (managed && !Installed("openbox")) continue;
    TempDir folder;
    std::unique_ptr<WindowManager> manager;
    if (managed) {
      manager = std::make_unique<WindowManager>(server.display(), folder.path(), config);
      ASSERT_TRUE(manager->ready()) << "step: starting openbox";
    }
    body(managed);
  }
}

void OnEachDesktop(const XvfbServer& server, const std::function<void()>& body) {
  OnEachDesktop(server, [&](bool) { body(); });
}

// The box of that title, once it is up and drawn; 0 when it did not come.
unsigned long AwaitDrawnBox(const char* display, const std::string& title, int seconds) {
  unsigned long box = AwaitWindowNamed(display, title, seconds);
  return box != 0 && AwaitWindowDrawn(display, box, seconds) ? box : 0;
}

// A launch of the player on the display (the answers file off) that sends
// the signal once, when the box of that title is up and drawn (*seen says
// whether it came); with signal 0 only whenReady waits for the box.
PlayerLaunch LaunchOnceTheBoxIsUp(const char* display, const std::vector<std::string>& args,
                                  const std::string& title, int signal, bool* seen) {
  PlayerLaunch launch;
  launch.args = args;
  AddPlayerOnDisplay(&launch.env, display);
  launch.env.push_back("ZV_REQUESTER_ANSWERS=");
  launch.signal = signal;
  launch.repeatSignal = false;
  *seen = false;
  launch.signalReady = [display, title, seen] { return *seen = *seen || AwaitDrawnBox(display, title, 1) != 0; };
  // Generous: a box that keeps the player deaf keeps it running to the end.
  launch.deadlineSeconds = 60;
  return launch;
}

// The user answers the box of that title with the keys once it is drawn and
// has taken the keyboard focus: the user only types, and never gives the
// box the focus. What the user could not do is added to missed; the box's
// words (title, text, buttons) as the program showing it was given them go
// to words (when given).
void AnswerBox(const char* display, const std::string& title, const std::string& keys, std::string* missed,
               std::vector<std::string>* words = nullptr) {
  unsigned long box = AwaitDrawnBox(display, title, 120);
  if (box == 0) {
    *missed += "step: the box \"" + title + "\" never appeared\n";
    return;
  }
  for (const std::vector<std::string>& program : BoxPrograms())
    if (words != nullptr && program.size() == 4 && program[1] == title) *words = {program.begin() + 1, program.end()};
  if (!AwaitInputFocus(display, box, 60)) {
    *missed += "step: the box \"" + title + "\" taking the keyboard focus\n";
    return;
  }
  RunOnDisplay(display, "timeout 60 xdotool key " + keys);
}

// Runs the player with the arguments on the display (the answers file off)
// while the user acts in a thread of its own; what the user could not do
// goes to missed, and a user who gave up ends the player with a break
// rather than leave it waiting for an answer that will not come.
PlayerRun RunWithUser(const char* display, const std::vector<std::string>& args,
                      const std::function<void(std::string*)>& user, std::string* missed) {
  std::atomic<bool> gaveUp{false};
  std::thread acting([&] {
    user(missed);
    gaveUp = !missed->empty();
  });
  PlayerLaunch launch;
  launch.args = args;
  AddPlayerOnDisplay(&launch.env, display);
  launch.env.push_back("ZV_REQUESTER_ANSWERS=");
  launch.signal = SIGINT;
  launch.repeatSignal = false;
  launch.signalReady = [&gaveUp] { return gaveUp.load(); };
  launch.deadlineSeconds = 240;
  PlayerRun run = LaunchPlayer(launch);
  acting.join();
  return run;
}

// The player with an applet (source, window title) on the display; the box
// of the report is answered with the key.
struct ReportCase {
  const char* what;
  std::string source;
  std::vector<std::string> options;
  const char* message;  // the error's message, which the report begins with
  const char* key;      // the user's answer
};

TEST(MessageBoxes, TheErrorReportIsABoxTheUserAnswers) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  const ReportCase cases[] = {
      // The display's window is gone when the report comes (it had the focus).
      {"a failing applet", "DebugPrint('running')\nlocal t = {}\nlocal y = t.missing\n", {},
       "Table field \"missing\" was not initialized!", "Return"},
      {"a failing applet", "DebugPrint('running')\nlocal t = {}\nlocal y = t.missing\n", {},
       "Table field \"missing\" was not initialized!", "Escape"},
      // No window was ever open.
      {"a start-up error", "DebugPrint('never')\n", {"-EXETYPE", "nothing"}, "Unknown executable type specified!",
       "Escape"},
  };
  OnEachDesktop(server, [&] {
    for (const ReportCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", answered with " + c.key);
      TempDir dir;
      AppletWriter w;
      w.DisplaySize(64, 48).Title("ZvFails").Script(CompileForTest(c.source, "fails.zvs"));
      WriteFileBytes(dir.File("fails.zva"), w.Build());
      std::string missed;
      std::vector<std::string> words;
      std::vector<std::string> args{dir.File("fails.zva")};
      args.insert(args.end(), c.options.begin(), c.options.end());
      PlayerRun run = RunWithUser(
          server.display(), args,
          [&](std::string* m) { AnswerBox(server.display(), "ZorvanePlayer", c.key, m, &words); }, &missed);
      EXPECT_EQ(missed, "");
      EXPECT_EQ(run.status, 10) << run.errors;
      // Standard error keeps the report: the line of the box's title and text.
      std::string prefix = std::string("ZorvanePlayer: ") + c.message;
      EXPECT_EQ(run.errors.compare(0, prefix.size(), prefix), 0) << run.errors;
      ASSERT_EQ(words.size(), 3u) << "step: the box's program";
      EXPECT_EQ(words[0], "ZorvanePlayer");
      EXPECT_EQ("ZorvanePlayer: " + words[1] + "\n", run.errors);
      EXPECT_EQ(words[2], "OK");
      EXPECT_TRUE(BoxPrograms().empty()) << "the box stayed";
    }
  });
}

// A break while the report's box is open ends the player at once.
TEST(MessageBoxes, ABreakEndsThePlayerWhileItsReportIsOpen) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TempDir dir;
  WriteFileBytes(dir.File("fails.zva"), SimpleApplet("DebugPrint('never')\n", "fails.zvs"));
  bool boxSeen = false;
  PlayerLaunch launch = LaunchOnceTheBoxIsUp(server.display(), {dir.File("fails.zva"), "-EXETYPE", "nothing"},
                                             "ZorvanePlayer", SIGINT, &boxSeen);
  PlayerRun run = LaunchPlayer(launch);
  EXPECT_TRUE(boxSeen) << "step: the report's box";
  EXPECT_EQ(run.status, 10) << run.errors;
  EXPECT_EQ(run.errors.rfind("ZorvanePlayer: Unknown executable type specified!\n", 0), 0u)
      << "step: the report on standard error\n" << run.errors;
  EXPECT_TRUE(BoxPrograms().empty()) << "the box stayed";
}

// Whether text is "line 1\n" ... "line N\n" for N = 300.
bool WholeLines(const std::string& text) {
  std::string expected;
  for (int n = 1; n <= 300; n++) expected += "line " + std::to_string(n) + "\n";
  return text == expected;
}

// The script writes a file of its own and one in T:, then asks (the
// request titled "Zorvane ask"); the files stay open while the box is.
std::string AskingScript(const TempDir& dir, const char* request) {
  return "OpenFile(1, '" + dir.File("out.txt") + "', #MODE_WRITE)\n" +
         "OpenFile(2, 'T:scratch', #MODE_WRITE)\n"
         "for n = 1, 300 do WriteLine(1, 'line ' .. n) WriteLine(2, 'line ' .. n) end\n"
         "DebugPrint('asking')\n"
         "DebugPrint(" + request + ")\n"
         "DebugPrint('after')\n";
}

TEST(MessageBoxes, AnOpenSystemRequestEndsWithTheRun) {
  SKIP_WITHOUT_PROGRAMS();
  const char* const kSystemRequest = "SystemRequest('Zorvane ask', 'Go on?', 'Yes|No')";
  const struct {
    const char* what;
    int signal;  // 0: the X server is killed
    const char* request;
  } cases[] = {{"a break", SIGINT, kSystemRequest},
               {"a hang-up", SIGHUP, kSystemRequest},
               {"a lost X server", 0, kSystemRequest},
               // zenity's, shown by the requester task.
               {"a break while a file requester is open", SIGINT, "FileRequest('Zorvane ask', 'txt')"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.request).rfind("FileRequest", 0) == 0 && !Installed("zenity")) continue;
    XvfbServer server;
    ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
    TempDir dir, temporary;
    AppletWriter w;
    w.DisplaySize(64, 48).Title("ZvAsks").Script(CompileForTest(AskingScript(dir, c.request), "asks.zvs"));
    WriteFileBytes(dir.File("asks.zva"), w.Build());
    bool boxSeen = false;
    PlayerLaunch launch =
        LaunchOnceTheBoxIsUp(server.display(), {dir.File("asks.zva")}, "Zorvane ask", c.signal, &boxSeen);
    launch.env.push_back("TMPDIR=" + temporary.path());
    launch.waitFor = "asking";
    if (c.signal == 0) launch.whenReady = [&server] { server.Kill(); };
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_TRUE(boxSeen) << "step: the request's box";
    EXPECT_NE(run.status, 128 + SIGKILL) << "step: the player's end while the box was open";
    if (c.signal != 0) {
      EXPECT_EQ(run.status, 0) << run.errors;
    } else {
      EXPECT_EQ(run.status, 10) << run.errors;
      EXPECT_NE(run.errors.find("The connection to the display server was lost!"), std::string::npos)
          << run.errors;
    }
    EXPECT_EQ(run.output, "asking\n");
    EXPECT_TRUE(WholeLines(ReadFileText(dir.File("out.txt")))) << "the written file lost lines";
    EXPECT_TRUE(DirectoryEntries(temporary.path()).empty()) << "T: stayed";
    EXPECT_TRUE(BoxPrograms().empty()) << "the box stayed";
    EXPECT_EQ(AwaitWindowNamed(server.display(), "Zorvane ask", 0), 0u) << "a requester's window stayed";
  }
}

// The commodity's quit (SIGTERM) is a close request: with a CloseWindow
// handler it closes the box, SystemRequest gives 0, and the handler runs.
TEST(MessageBoxes, TheCommodityQuitClosesAnOpenSystemRequestForTheHandler) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TempDir dir;
  AppletWriter w;
  w.DisplaySize(64, 48).Title("ZvAsks").Script(CompileForTest(
      "function closing(m) DebugPrint(m.action) done = 1 end\n"
      "InstallEventHandler({CloseWindow = closing})\n"
      "done = 0\n"
      "DebugPrint('asking')\n"
      "DebugPrint(SystemRequest('Zorvane ask', 'Go on?', 'Yes|No'))\n"
      "while done == 0 do WaitEvent() end\n"
      "DebugPrint('after')\n",
      "asks.zvs"));
  WriteFileBytes(dir.File("asks.zva"), w.Build());
  bool boxSeen = false;
  PlayerLaunch launch =
      LaunchOnceTheBoxIsUp(server.display(), {dir.File("asks.zva")}, "Zorvane ask", SIGTERM, &boxSeen);
  launch.waitFor = "asking";
  PlayerRun run = LaunchPlayer(launch);
  EXPECT_TRUE(boxSeen) << "step: the request's box";
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "asking\n0\nCloseWindow\nafter\n") << run.errors;
  EXPECT_TRUE(BoxPrograms().empty()) << "the box stayed";
}

// SystemRequest with three buttons (numbered 1, 2 and 0), answered by
// keys alone: one player asks once per case, each box titled after its
// case, and prints each answer.
TEST(MessageBoxes, TheKeyboardMovesAmongTheButtonsOfASystemRequest) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  const struct {
    const char* keys;
    int answer;
  } cases[] = {
      {"Return", 1},                    // the focus starts on the first
      {"Tab Return", 2},                // the next
      {"Right Right Return", 0},        // the third, the rightmost
      {"Right Right Right Left Return", 2},  // Right stops at the last, Left goes back
      {"Left Return", 1},               // Left stops at the first
      {"shift+Tab Return", 0},          // back from the first comes round to the last
      {"Tab Tab Tab Return", 1},        // and forward from the last to the first
      {"Tab Escape", 0},                // Escape takes the rightmost, wherever the focus is
  };
  std::string source, expected;
  for (size_t i = 0; i < std::size(cases); i++) {
    source += "DebugPrint(SystemRequest('Zorvane ask " + std::to_string(i) + "', 'Pick one', 'One|Two|Three'))\n";
    expected += std::to_string(cases[i].answer) + "\n";
  }
  OnEachDesktop(server, [&] {
    TempDir dir;
    WriteFileBytes(dir.File("asks.zva"), SimpleApplet(source, "asks.zvs"));
    std::string missed;
    PlayerRun run = RunWithUser(
        server.display(), {dir.File("asks.zva")},
        [&](std::string* m) {
          for (size_t i = 0; i < std::size(cases) && m->empty(); i++)
            AnswerBox(server.display(), "Zorvane ask " + std::to_string(i), cases[i].keys, m);
        },
        &missed);
    EXPECT_EQ(missed, "");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, expected) << "one answer a line, the cases in order";
    EXPECT_TRUE(BoxPrograms().empty()) << "the box stayed";
  });
}

// A window's pixels as the server holds them (24-bit TrueColor).
struct WindowPicture {
  int width = 0, height = 0;
  std::vector<unsigned long> pixels;
  unsigned long At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

WindowPicture ReadWindow(const char* display, unsigned long window) {
  WindowPicture picture;
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return picture;
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  XWindowAttributes a{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(d, Window(window), &a) != 0 && a.map_state == IsViewable)
    image = XGetImage(d, Window(window), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    picture.width = image->width;
    picture.height = image->height;
    for (int y = 0; y < image->height; y++)
      for (int x = 0; x < image->width; x++) picture.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return picture;
}

// The columns where two pictures of one size differ, as runs of columns
// next to each other: [first, last] each.
std::vector<std::pair<int, int>> DifferingColumns(const WindowPicture& a, const WindowPicture& b) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < a.width; x++) {
    bool differs = false;
    for (int y = 0; y < a.height && !differs; y++) differs = a.At(x, y) != b.At(x, y);
    if (!differs) continue;
    if (!runs.empty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.push_back({x, x});
    }
  }
  return runs;
}

// The commonest colour of the picture between the columns, over the rows
// where the two pictures differ there (the button's face).
unsigned long FaceColour(const WindowPicture& p, const WindowPicture& other, std::pair<int, int> columns) {
  std::map<unsigned long, long> counts;
  for (int y = 0; y < p.height; y++) {
    bool differs = false;
    for (int x = columns.first; x <= columns.second && !differs; x++) differs = p.At(x, y) != other.At(x, y);
    if (!differs) continue;
    for (int x = columns.first; x <= columns.second; x++) counts[p.At(x, y)]++;
  }
  unsigned long best = 0;
  long most = -1;
  for (const auto& [colour, n] : counts)
    if (n > most) best = colour, most = n;
  return best;
}

// A player that asks once, SystemRequest('Zorvane ask', 'Pick one',
// 'One|Two|Three'), on the display while the user acts (RunWithUser); the
// box is there and has taken the focus when user is called with it.
PlayerRun AskOnce(const char* display, const std::function<void(unsigned long, std::string*)>& user,
                  std::string* missed) {
  TempDir dir;
  WriteFileBytes(dir.File("asks.zva"),
                 SimpleApplet("DebugPrint(SystemRequest('Zorvane ask', 'Pick one', 'One|Two|Three'))\n", "asks.zvs"));
  return RunWithUser(
      display, {dir.File("asks.zva")},
      [&](std::string* m) {
        unsigned long box = AwaitDrawnBox(display, "Zorvane ask", 120);
        if (box == 0 || !AwaitInputFocus(display, box, 60)) {
          *m = "step: the box with the focus\n";
          return;
        }
        user(box, m);
      },
      missed);
}

// The focused button is marked: the box read back before and after a Tab
// differs only at the first two buttons, and the second button now looks
// as the first did (the mark moved) and the first as the second did.
TEST(MessageBoxes, TheFocusedButtonIsMarked) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  std::string missed;
  WindowPicture before, after;
  PlayerRun run = AskOnce(
      server.display(),
      [&](unsigned long box, std::string* m) {
        before = ReadWindow(server.display(), box);
        RunOnDisplay(server.display(), "timeout 60 xdotool key Tab");
        // The box shows the move once it has drawn it.
        if (!WaitUntil([&] { return (after = ReadWindow(server.display(), box)).pixels != before.pixels; }, 30))
          *m = "step: the box showing the focus moved by Tab\n";
        RunOnDisplay(server.display(), "timeout 60 xdotool key Return");
      },
      &missed);
  ASSERT_EQ(missed, "");
  EXPECT_EQ(run.output, "2\n") << run.errors;
  ASSERT_EQ(before.width, after.width);
  ASSERT_EQ(before.height, after.height);
  std::vector<std::pair<int, int>> runs = DifferingColumns(before, after);
  ASSERT_EQ(runs.size(), 2u) << "the box changed elsewhere than at two buttons";
  // The third button, right of both, stays as it was.
  EXPECT_LT(runs[1].second, before.width * 5 / 6);
  unsigned long focusedFirst = FaceColour(before, after, runs[0]);
  unsigned long plainFirst = FaceColour(after, before, runs[0]);
  unsigned long focusedSecond = FaceColour(after, before, runs[1]);
  unsigned long plainSecond = FaceColour(before, after, runs[1]);
  EXPECT_NE(focusedFirst, plainFirst) << "the focused button looks as the others";
  EXPECT_EQ(focusedFirst, focusedSecond) << "the mark differs from button to button";
  EXPECT_EQ(plainFirst, plainSecond);
}

// Takes the keyboard focus from every window, as a user who clicked
// elsewhere; whether the server took the request.
bool FocusNowhere(const char* display) {
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return false;
  XSetInputFocus(d, None, RevertToNone, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

// Without a window manager a click in the box gives it the focus back.
TEST(MessageBoxes, AClickGivesTheBoxTheFocus) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  std::string missed;
  PlayerRun run = AskOnce(
      server.display(),
      [&](unsigned long box, std::string* m) {
        if (!FocusNowhere(server.display())) {
          *m = "step: the focus taken away\n";
          return;
        }
        // In the text, away from the buttons.
        RunOnDisplay(server.display(), "timeout 60 xdotool mousemove --window " + std::to_string(box) + " 4 4 click 1");
        if (!AwaitInputFocus(server.display(), box, 60)) {
          *m = "step: the focus back on the box after the click\n";
          return;
        }
        RunOnDisplay(server.display(), "timeout 60 xdotool key Tab Return");
      },
      &missed);
  EXPECT_EQ(missed, "");
  EXPECT_EQ(run.output, "2\n") << run.errors;
}

// While a box or a requester is open the player sleeps until its program
// answers or something comes for it, as a waiting player does: its own
// wake-ups (all of its threads, not the box program's) stay as few as an
// idle player's. The boxes of the script, zenity's requesters on the main
// task and on the requester task, and the error report that pumps nothing.
TEST(MessageBoxes, AnOpenRequesterLeavesThePlayerAsleep) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  // As many as the idle wait's test allows; polling costs a hundred.
  constexpr double kMostWakeups = 30;
  const struct {
    const char* what;
    const char* source;
    const char* title;
    bool zenity;
  } cases[] = {
      {"SystemRequest", "SystemRequest('Zorvane ask', 'Go on?', 'Yes|No')\n", "Zorvane ask", false},
      {"StringRequest", "StringRequest('Zorvane ask', 'Name?')\n", "Zorvane ask", true},
      {"FileRequest", "FileRequest('Zorvane ask', 'txt')\n", "Zorvane ask", true},
      {"the error report", "local t = {}\nlocal y = t.missing\n", "ZorvanePlayer", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.zenity && !Installed("zenity")) continue;
    TempDir dir;
    AppletWriter w;
    w.DisplaySize(64, 48).Title("ZvAsks").Script(CompileForTest(c.source, "asks.zvs"));
    WriteFileBytes(dir.File("asks.zva"), w.Build());
    std::vector<std::string> env = {"ZV_REQUESTER_ANSWERS=", "SDL_AUDIODRIVER=dummy"};
    AddPlayerOnDisplay(&env, server.display());
    pid_t pid = SpawnPlayerIn(dir.path(), {"asks.zva"}, env);
    ASSERT_GT(pid, 0);
    EXPECT_NE(AwaitDrawnBox(server.display(), c.title, 120), 0u) << "step: the box";
    double rate = WakeupsPerSecond(pid, 2.0);
    EXPECT_GE(rate, 0) << "the player ended while its box was open";
    EXPECT_LE(rate, kMostWakeups) << "context switches a second while the box was open";
    EndWithBreak(&pid);
    EXPECT_TRUE(BoxPrograms().empty()) << "the box stayed";
    EXPECT_EQ(AwaitWindowNamed(server.display(), c.title, 0), 0u) << "a requester's window stayed";
  }
}

// The screen-mode requester of an own screen (OWNSCREEN without BESTFIT)
// lists the modes the X server offers (Xvfb's one screen size), the
// current one chosen when it opens: Return takes it and the script runs
// on it; so do Down and Return, and OK (two Tabs away); Escape cancels,
// and the start ends without a message.
TEST(MessageBoxes, TheScreenModeRequesterStartsOnTheCurrentMode) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  const struct {
    const char* keys;
    const char* output;
  } cases[] = {{"Return", "800 600\n"}, {"Down Return", "800 600\n"}, {"Tab Tab Return", "800 600\n"},
               {"Escape", ""}};
  TempDir dir;
  WriteFileBytes(dir.File("mode.zva"), SimpleApplet("DebugPrint(GetAttribute(#DISPLAY, 0, #ATTRHOSTWIDTH), "
                                                    "GetAttribute(#DISPLAY, 0, #ATTRHOSTHEIGHT))\n",
                                                    "mode.zvs"));
  OnEachDesktop(server, [&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.keys);
      std::string missed;
      PlayerRun run = RunWithUser(
          server.display(), {dir.File("mode.zva"), "-OWNSCREEN"},
          [&](std::string* m) { AnswerBox(server.display(), "Zorvane", c.keys, m); }, &missed);
      EXPECT_EQ(missed, "");
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_EQ(run.output, c.output) << run.errors;
      EXPECT_TRUE(BoxPrograms().empty()) << "the box stayed";
    }
  });
}

// openbox's usual binding of a click in a window: the window takes the
// focus and comes to the front.
const char kClickRaises[] =
    "<mouse><context name=\"Client\"><mousebind button=\"Left\" action=\"Press\">"
    "<action name=\"Focus\"/><action name=\"Raise\"/></mousebind></context></mouse>";

// Waits until the window manager has handled what the server sent it
// before: it answers a request for a window's frame extents in its turn.
// Without a manager nobody answers; false then, or when it never came.
bool AwaitManagersTurn(const char* display) {
  XConnection x(display);
  Display* d = x.display;
  if (d == nullptr) return false;
  Window root = DefaultRootWindow(d);
  Window w = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, w, PropertyChangeMask);
  Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = w;
  request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(d);
  bool answered = WaitUntil(
      [&] {
        while (XPending(d) > 0) {
          XEvent e;
          XNextEvent(d, &e);
          if (e.type == PropertyNotify && e.xproperty.atom == extents) return true;
        }
        return false;
      },
      30);
  XDestroyWindow(d, w);
  return answered;
}

// What the screen shows in the rectangle of the window (its pixels from the
// root, whatever window lies on top there); empty when it is gone.
std::vector<unsigned long> ScreenOver(const char* display, unsigned long window) {
  std::vector<unsigned long> pixels;
  XConnection x(display);
  Display* d = x.display;
  XWindowAttributes a{};
  int left = 0, top = 0;
  if (d == nullptr || !WindowPlace(display, window, &left, &top) || XGetWindowAttributes(d, Window(window), &a) == 0)
    return pixels;
  XImage* image = XGetImage(d, DefaultRootWindow(d), left, top, unsigned(a.width), unsigned(a.height), AllPlanes,
                            ZPixmap);
  if (image == nullptr) return pixels;
  for (int y = 0; y < image->height; y++)
    for (int px = 0; px < image->width; px++) pixels.push_back(XGetPixel(image, px, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

// The share of two screen reads of one rectangle that is alike (0 when
// their sizes differ).
double Alike(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  size_t same = 0;
  for (size_t i = 0; i < a.size(); i++) same += a[i] == b[i];
  return double(same) / double(a.size());
}

// A click in the player's window while a box or a requester is open leaves
// the box on top, with the keyboard: the screen still shows the box where
// it was, and Return answers it. With a window manager (one that raises a
// clicked window) the box belongs to the player's window; without one
// nothing comes to the front by itself. The player's own box and zenity's
// requester, over a window, a full-screen display and a window with a
// backdrop.
TEST(MessageBoxes, ABoxStaysAboveItsPlayersClickedWindow) {
  SKIP_WITHOUT_PROGRAMS();
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  const struct {
    const char* what;
    const char* request;
    std::vector<std::string> options;
    const char* answer;  // printed once Return answered it
    bool managedOnly;    // zenity takes the focus only from a window manager
  } cases[] = {
      {"a box over a window", "SystemRequest('Zorvane ask', 'Go on?', 'Yes|No')", {}, "1\n", false},
      {"a box over a full-screen display", "SystemRequest('Zorvane ask', 'Go on?', 'Yes|No')", {"-FULLSCREEN"}, "1\n",
       false},
      {"a box over a window with a backdrop", "SystemRequest('Zorvane ask', 'Go on?', 'Yes|No')",
       {"-BACKFILL", "COLOR", "-STARTCOLOR", "$402010"}, "1\n", false},
      {"zenity's requester over a window", "StringRequest('Zorvane ask', 'Name?', 'zv')", {}, "zv\n", true},
  };
  OnEachDesktop(
      server,
      [&](bool managed) {
        for (const auto& c : cases) {
          SCOPED_TRACE(c.what);
          if (std::string(c.request).rfind("StringRequest", 0) == 0 && !Installed("zenity")) continue;
          if (c.managedOnly && !managed) continue;
          TempDir dir;
          AppletWriter w;
          w.DisplaySize(640, 480).Title("ZvAsks").Script(
              CompileForTest(std::string("DebugPrint(") + c.request + ")\n", "asks.zvs"));
          WriteFileBytes(dir.File("asks.zva"), w.Build());
          std::vector<std::string> args{dir.File("asks.zva")};
          args.insert(args.end(), c.options.begin(), c.options.end());
          const char* display = server.display();
          std::string missed;
          PlayerRun run = RunWithUser(
              display, args,
              [&](std::string* m) {
                unsigned long box = AwaitDrawnBox(display, "Zorvane ask", 120);
                unsigned long player = AwaitWindowNamed(display, "ZvAsks", 60);
                int px = 0, py = 0;
                if (box == 0 || player == 0 || !AwaitInputFocus(display, box, 60) ||
                    !WindowPlace(display, player, &px, &py)) {
                  *m = "step: the player's window and the box with the focus\n";
                  return;
                }
                std::vector<unsigned long> before = ScreenOver(display, box);
                // Near the window's corner, far from the box in the screen's middle.
                RunOnDisplay(display, "timeout 60 xdotool " + PointerMoveWords(display, px + 8, py + 8) + "click 1");
                if (managed && !AwaitManagersTurn(display)) *m += "step: the manager handling the click\n";
                double alike = Alike(before, ScreenOver(display, box));
                if (alike < 0.95) *m += "the box went behind the window: " + std::to_string(alike) + " alike\n";
                RunOnDisplay(display, "timeout 60 xdotool key Return");
                if (!WaitUntil([&] { return !WindowViewable(display, box); }, 30))
                  *m += "step: Return answering the box\n";
              },
              &missed);
          EXPECT_EQ(missed, "");
          EXPECT_EQ(run.output, c.answer) << run.errors;
          EXPECT_TRUE(BoxPrograms().empty()) << "the box stayed";
        }
      },
      kClickRaises);
}

}  // namespace
