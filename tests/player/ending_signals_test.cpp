// The host's signals and the real player program: SIGHUP, SIGQUIT and
// SIGINT end a script as a quit does (buffered output written, a copy under
// way removed, the private T: directory gone, no report), and so does
// SIGTERM, the commodity's quit: a close request that ends a script without
// a CloseWindow handler, and a break when it comes again while that request
// is pending; a break ends an open or a read that is blocked and a program
// that Execute waits for; SIGPIPE and SIGXFSZ only make the write in
// question fail; a signal the player was started to ignore stays ignored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/player/support/player_run.h"

namespace {

// Names in a folder, for messages.
std::string Listing(const std::string& path) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names += entry.path().filename().string() + " ";
  return names;
}

// A scratch folder with an empty folder for the player's temporary files.
struct SignalScratch {
  TempDir dir;
  std::string tmp = dir.File("tmp");
  SignalScratch() { std::filesystem::create_directory(tmp); }

  // Runs source (compiled as name) in the scratch folder; the signal is
  // sent once the file "ready" exists, and with repeat again and again until
  // the player ends (for a break that must reach a blocked call). A script
  // that looks at the break by itself gets it once: a second signal could
  // come after the player has given the signal back to the system on its
  // way out, and end it as the system does.
  PlayerRun Run(const std::string& source, const std::string& name, int signal, bool repeat) {
    WriteFileBytes(dir.File(name + ".zva"), SimpleApplet(source, name));
    PlayerLaunch launch;
    launch.args = {dir.File(name + ".zva"), "-DEBUGDEVICE", "1"};
    launch.env = {"TMPDIR=" + tmp};
    launch.cwd = dir.path();
    launch.signal = signal;
    launch.repeatSignal = repeat;
    std::string ready = dir.File("ready");
    launch.signalReady = [ready] { return access(ready.c_str(), F_OK) == 0; };
    return LaunchPlayer(launch);
  }
};

// The marker the tests wait for before they signal.
const char* const kReady = "OpenFile(9, \"ready\", #MODE_WRITE)\nCloseFile(9)\n";

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, EndsABusyScriptWithItsBufferedLinesWritten) {
  SignalScratch s;
  std::string source = std::string("OpenFile(1, \"out.txt\", #MODE_WRITE)\n") +
                       "for i = 1, 1000 do\n"
                       "  WriteLine(1, \"line \" .. i)\n"
                       "end\n" +
                       kReady +
                       "local n = 0\n"
                       "while 1 do\n"
                       "  n = n + 1\n"
                       "end\n";
  PlayerRun run = s.Run(source, "busy.zvs", GetParam(), false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  std::string expected;
  for (int i = 1; i <= 1000; i++) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(ReadFileText(s.dir.File("out.txt")), expected);
  EXPECT_TRUE(IsEmptyDirectory(s.tmp)) << Listing(s.tmp);
}

TEST_P(EndingSignal, RemovesTheFileOfACopyUnderWay) {
  SignalScratch s;
  std::filesystem::create_directory(s.dir.File("dest"));
  // The copy of an endless source is still running when the signal comes:
  // it is sent once the copy's own file has appeared.
  std::string source = std::string("OpenFile(1, \"log.txt\", #MODE_WRITE)\n") +
                       "WriteLine(1, \"before\")\n"
                       "CopyFile(\"/dev/zero\", \"dest\")\n"
                       "WriteLine(1, \"after\")\n";
  WriteFileBytes(s.dir.File("copy.zva"), SimpleApplet(source, "copy.zvs"));
  PlayerLaunch launch;
  launch.args = {s.dir.File("copy.zva"), "-DEBUGDEVICE", "1"};
  launch.env = {"TMPDIR=" + s.tmp};
  launch.cwd = s.dir.path();
  launch.signal = GetParam();
  launch.repeatSignal = false;  // the copy looks at the break between its blocks
  std::string dest = s.dir.File("dest");
  launch.signalReady = [dest] { return !std::filesystem::is_empty(dest); };
  // SIGTERM's close request waits for the pump, which the copy does not
  // call; the second SIGTERM, while that request is pending, is the break.
  if (GetParam() == SIGTERM) launch.steps.push_back({SIGTERM, nullptr, ""});
  PlayerRun run = LaunchPlayer(launch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ReadFileText(s.dir.File("log.txt")), "before\n");
  EXPECT_TRUE(IsEmptyDirectory(dest)) << Listing(dest);
  EXPECT_TRUE(IsEmptyDirectory(s.tmp)) << Listing(s.tmp);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(strsignal(info.param)).substr(0, 4) + std::to_string(info.param); });

// A break ends what would block for ever: an open of a FIFO that has no
// writer, a read of one whose writer sends nothing, a program that runs for
// ten minutes. The script ends there without a report; a player that hangs
// is killed after 30 s and fails the test.
struct BlockedCase {
  const char* what;
  const char* call;
  bool holdWriter;  // the test keeps the FIFO open for writing
};

TEST(PlayerBreak, EndsACallThatIsBlocked) {
  const BlockedCase cases[] = {
      {"open of a FIFO", "OpenFile(2, \"fifo\")", false},
      {"read of a FIFO", "CRC32(\"fifo\")", true},
      {"foreground program", "Execute(\"sleep 600\")", false},
  };
  for (const BlockedCase& c : cases) {
    SignalScratch s;
    ASSERT_EQ(mkfifo(s.dir.File("fifo").c_str(), 0600), 0);
    int writer = c.holdWriter ? open(s.dir.File("fifo").c_str(), O_RDWR | O_CLOEXEC) : -1;
    std::string source = std::string("OpenFile(1, \"log.txt\", #MODE_WRITE)\n") + "WriteLine(1, \"before\")\n" +
                         kReady + c.call + "\nWriteLine(1, \"after\")\n";
    PlayerRun run = s.Run(source, "blocked.zvs", SIGINT, true);
    if (writer >= 0) close(writer);
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.output, "") << c.what;
    EXPECT_EQ(run.errors, "") << c.what;
    EXPECT_EQ(ReadFileText(s.dir.File("log.txt")), "before\n") << c.what;
    EXPECT_TRUE(IsEmptyDirectory(s.tmp)) << c.what;
  }
}

// A player started with SIGINT or SIGQUIT ignored (as a shell without job
// control starts one in the background), or SIGHUP (nohup), keeps it
// ignored: the signal, sent from its first milliseconds on every 20 ms to
// its end, while the start holds it and after, leaves the script to run on.
TEST(PlayerSignals, ASignalThePlayerWasStartedToIgnoreStaysIgnored) {
  const struct {
    int signal;
    const char* name;
  } cases[] = {{SIGINT, "INT"}, {SIGQUIT, "QUIT"}, {SIGHUP, "HUP"}};
  for (const auto& c : cases) {
    for (int ms : {0, 4, 15}) {
      std::string what = std::string(c.name) + " from " + std::to_string(ms) + " ms";
      SignalScratch s;
      WriteFileBytes(s.dir.File("idle.zva"), SimpleApplet("Wait(15)\nDebugPrint(\"ran on\")\n", "idle.zvs"));
      PlayerLaunch launch;
      launch.wrapper = {"/bin/sh", "-c", std::string("trap '' ") + c.name + "; exec \"$0\" \"$@\""};
      launch.args = {s.dir.File("idle.zva"), "-DEBUGDEVICE", "1"};
      launch.env = {"TMPDIR=" + s.tmp, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
      launch.signal = c.signal;
      launch.repeatSignal = true;
      launch.signalAfterMs = ms;
      launch.deadlineSeconds = 60;
      PlayerRun run = LaunchPlayer(launch);
      EXPECT_EQ(run.status, 0) << what << "\n" << run.errors;
      EXPECT_EQ(run.output, "ran on\n") << what;
      EXPECT_TRUE(IsEmptyDirectory(s.tmp)) << what;
    }
  }
}

// Signals that come again and again through the end of a run, while a
// thread of the player's own still waits (the sound's streaming task, the
// reaper of a program run in the background): the end puts the handlers
// back, and none of them may then end the process as the system does. The
// signal itself ends the script (a hide its handler answers, a quit, a
// break), so the signals still come while the run ends. The run ends as it
// would have: status 0, its output whole, T: removed.
TEST(PlayerSignals, AStormThroughTheEndLeavesTheRunItsStatus) {
  const char* const sample =
      "local t = {}\n"
      "for i = 0, 99 do t[i] = Int(100 * Sin(2 * 3.14159265358979 * i / 100)) end\n"
      "CreateSample(1, t, 44000)\n"
      "PlaySample(1, {time = 2000})\n";
  const char* const background = "Run(\"sleep 1\")\n";
  const char* const waiting =
      "function hidden(m) done = 1 end\n"
      "InstallEventHandler({HideWindow = hidden})\n"
      "done = 0\nDebugPrint(\"ending\")\n"
      "while done == 0 do WaitEvent() end\n";
  const struct {
    const char* what;
    const char* start;
    int signal;
  } cases[] = {
      {"USR1, a sample playing", sample, SIGUSR1},
      {"TERM, a sample playing", sample, SIGTERM},
      {"USR1, a program in the background", background, SIGUSR1},
      {"TERM, a program in the background", background, SIGTERM},
      {"HUP, a program in the background", background, SIGHUP},
      {"INT, a program in the background", background, SIGINT},
  };
  for (const auto& c : cases) {
    SignalScratch s;
    WriteFileBytes(s.dir.File("storm.zva"), SimpleApplet(std::string(c.start) + waiting, "storm.zvs"));
    PlayerLaunch launch;
    launch.args = {s.dir.File("storm.zva"), "-DEBUGDEVICE", "1"};
    launch.env = {"TMPDIR=" + s.tmp, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    launch.cwd = s.dir.path();
    launch.signal = c.signal;
    launch.waitFor = "ending\n";
    launch.stormSignal = true;
    launch.deadlineSeconds = 60;
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.errors;
    EXPECT_EQ(run.output, "ending\n") << c.what;
    EXPECT_EQ(run.errors, "") << c.what;
    EXPECT_TRUE(IsEmptyDirectory(s.tmp)) << c.what << ": " << Listing(s.tmp);
  }
}

// Standard output into a pipe that nobody reads: the writes fail, the
// player goes on to the end of the script.
TEST(PlayerSignals, AClosedPipeOnStandardOutputDoesNotEndThePlayer) {
  SignalScratch s;
  std::string source =
      "for i = 1, 20 do\n"
      "  DebugPrint(PadNum(i, 10000))\n"
      "end\n"
      "OpenFile(1, \"log.txt\", #MODE_WRITE)\n"
      "WriteLine(1, \"after\")\n";
  WriteFileBytes(s.dir.File("pipe.zva"), SimpleApplet(source, "pipe.zvs"));
  PlayerLaunch launch;
  launch.args = {s.dir.File("pipe.zva")};
  launch.cwd = s.dir.path();
  launch.closedOutput = true;
  PlayerRun run = LaunchPlayer(launch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFileText(s.dir.File("log.txt")), "after\n");
}

// A file-size limit set for the player alone: the write that passes it fails
// with 1005 at its line, and a copy that passes it leaves nothing behind.
TEST(PlayerSignals, TheFileSizeLimitFailsTheWriteWithItsError) {
  struct LimitCase {
    const char* what;
    const char* source;
    const char* line;  // the report's start
  };
  const LimitCase cases[] = {
      {"lines",
       "OpenFile(1, \"big.txt\", #MODE_WRITE)\n"
       "for i = 1, 200 do\n"
       "  WriteLine(1, PadNum(i, 1000))\n"
       "end\n",
       "@_zverror3:limit.zvs*Could not write all characters to file!"},
      {"copy",
       "MakeDirectory(\"dest\")\n"
       "CopyFile(\"source.bin\", \"dest\")\n",
       "@_zverror2:limit.zvs*Could not write all characters to file!"},
  };
  for (const LimitCase& c : cases) {
    SignalScratch s;
    s.dir.Write("source.bin", std::vector<uint8_t>(200000, 'x'));
    WriteFileBytes(s.dir.File("limit.zva"), SimpleApplet(c.source, "limit.zvs"));
    PlayerLaunch launch;
    launch.args = {s.dir.File("limit.zva"), "-DEBUGDEVICE", "1"};
    launch.cwd = s.dir.path();
    launch.wrapper = {"/usr/bin/prlimit", "--fsize=65536", "--"};
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 10) << c.what;
    EXPECT_EQ(run.output.rfind(c.line, 0), 0u) << c.what << ": " << run.output;
    if (std::filesystem::exists(s.dir.File("dest"))) { EXPECT_TRUE(IsEmptyDirectory(s.dir.File("dest"))) << Listing(s.dir.File("dest")); }
  }
}

}  // namespace
