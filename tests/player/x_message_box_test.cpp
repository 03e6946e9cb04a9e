// Message boxes on a real X server (Xvfb, started and stopped here): the
// error report is a box the user answers, also after the display's window
// has gone and before it opened, and its text is on standard error too;
// an open SystemRequest box leaves the player listening: a break, a hang-up
// and a lost X server end the run through its shutdown (the file it wrote
// whole, T: gone, the box closed), and the commodity's quit closes the box
// for the script's CloseWindow handler.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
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

// The arguments of every running message box program, each as its words
// (the title, the text and the buttons follow the name).
std::vector<std::vector<std::string>> BoxPrograms() {
  std::vector<std::vector<std::string>> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string line = ReadFileText(std::string("/proc/") + e->d_name + "/cmdline");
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

// The user answers the box of that title with the key once it is drawn and
// has the focus. What the user could not do is added to missed; the box's
// words (title, text, buttons) as the program showing it was given them go
// to words.
void AnswerBox(const char* display, const std::string& title, const std::string& key, std::string* missed,
               std::vector<std::string>* words) {
  unsigned long box = AwaitDrawnBox(display, title, 120);
  if (box == 0) {
    *missed = "step: the box \"" + title + "\" never appeared\n";
    return;
  }
  for (const std::vector<std::string>& program : BoxPrograms())
    if (program.size() == 4 && program[1] == title) *words = {program.begin() + 1, program.end()};
  std::string number = std::to_string(box);
  for (int attempt = 0; attempt < 10 && !AwaitInputFocus(display, box, 6); attempt++)
    RunOnDisplay(display, "timeout 60 xdotool windowfocus " + number);
  if (!AwaitInputFocus(display, box, 1)) {
    *missed = "step: the focus on the box\n";
    return;
  }
  RunOnDisplay(display, "timeout 60 xdotool key " + key);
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
      // The display's window is gone when the report comes.
      {"a failing applet", "DebugPrint('running')\nlocal t = {}\nlocal y = t.missing\n", {},
       "Table field \"missing\" was not initialized!", "Return"},
      // No window was ever open.
      {"a start-up error", "DebugPrint('never')\n", {"-EXETYPE", "nothing"}, "Unknown executable type specified!",
       "Escape"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    AppletWriter w;
    w.DisplaySize(64, 48).Title("ZvFails").Script(CompileForTest(c.source, "fails.zvs"));
    WriteFileBytes(dir.File("fails.zva"), w.Build());
    std::string missed;
    std::vector<std::string> words;
    std::thread user([&] { AnswerBox(server.display(), "ZorvanePlayer", c.key, &missed, &words); });
    std::vector<std::string> args{dir.File("fails.zva")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    bool boxSeen = false;  // the user's look
    PlayerLaunch launch = LaunchOnceTheBoxIsUp(server.display(), args, "ZorvanePlayer", 0, &boxSeen);
    launch.deadlineSeconds = 240;
    PlayerRun run = LaunchPlayer(launch);
    user.join();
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

}  // namespace
