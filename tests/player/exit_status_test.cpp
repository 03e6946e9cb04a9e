// The real player program's exit status: 0 after a clean end and after a
// quiet stop (End, a break, a close request, a cancelled screen-mode
// requester); 10 after every run that ends with an error report, whether
// the report is the requester's text on standard error or the DEBUGDEVICE
// line; 10 and one usage line on standard error for a start without an
// applet. A stand-alone program follows the same rules.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tests/player/support/player_run.h"
#include "tools/zvpack/stand_alone.h"
#include "zv_test_programs.h"

namespace {

struct ExitCase {
  const char* what;
  const char* source;  // the applet's script
  std::vector<std::string> options;
  const char* answers;  // the requester answers file (nullptr: none)
  const char* input;    // the input script (nullptr: none)
  int signal;           // sent once the script has printed "ready" (0: none)
  int status;
  const char* output;      // standard output, exactly
  const char* errorStart;  // standard error starts with this ("" : it is empty)
};

PlayerRun RunCase(const ExitCase& c) {
  TempDir dir;
  WriteFileBytes(dir.File("run.zva"), SimpleApplet(c.source, "run.zvs"));
  PlayerLaunch launch;
  launch.args = {dir.File("run.zva")};
  launch.args.insert(launch.args.end(), c.options.begin(), c.options.end());
  launch.cwd = dir.path();
  if (c.answers != nullptr) {
    std::ofstream(dir.File("answers.txt")) << c.answers;
    launch.env.push_back("ZV_REQUESTER_ANSWERS=" + dir.File("answers.txt"));
  }
  if (c.input != nullptr) {
    std::ofstream(dir.File("input.txt")) << c.input;
    launch.env.push_back("ZV_INPUT_SCRIPT=" + dir.File("input.txt"));
    launch.env.push_back("ZV_VIRTUAL_CLOCK=1");
  }
  launch.signal = c.signal;
  launch.waitFor = "ready\n";
  launch.repeatSignal = false;
  return LaunchPlayer(launch);
}

TEST(ExitStatus, QuietEndsGiveZeroAndReportedErrorsTen) {
  const char* const kFails = "local t = {}\nlocal y = t.missing\n";
  const ExitCase cases[] = {
      {"clean end", "DebugPrint(\"done\")\n", {}, nullptr, nullptr, 0, 0, "done\n", ""},
      {"End", "DebugPrint(\"before\")\nEnd()\nDebugPrint(\"after\")\n", {}, nullptr, nullptr, 0, 0, "before\n", ""},
      {"END in a block", "if 1 then DebugPrint(\"before\") END() end\nDebugPrint(\"after\")\n", {}, nullptr, nullptr, 0,
       0, "before\n", ""},
      {"end in a function", "local function stop() end() end\nDebugPrint(\"before\")\nstop()\nDebugPrint(\"after\")\n",
       {}, nullptr, nullptr, 0, 0, "before\n", ""},
      {"break", "DebugPrint(\"ready\")\nwhile 1 do end\n", {}, nullptr, nullptr, SIGINT, 0, "ready\n", ""},
      {"close request of the window", "while 1 do WaitEvent() end\n", {}, nullptr, "100 close\n", 0, 0, "", ""},
      {"close request of the commodity", "DebugPrint(\"ready\")\nwhile 1 do WaitEvent() end\n", {}, nullptr,
       nullptr, SIGTERM, 0, "ready\n", ""},
      {"cancelled screen-mode requester", "DebugPrint(\"never\")\n", {"-OWNSCREEN"}, "!cancel\n", nullptr, 0, 0, "",
       ""},
      {"failed command with ExitOnError off",
       "ExitOnError(0)\nLoadBrush(1, \"missing.iff\")\nDebugPrint(GetLastError())\n", {}, nullptr, nullptr, 0, 0,
       "1045\n", ""},
      {"script error on standard error", kFails, {}, nullptr, nullptr, 0, 10, "",
       "ZorvanePlayer: Table field \"missing\" was not initialized!"},
      {"script error as DEBUGDEVICE line", kFails, {"-DEBUGDEVICE", "1"}, nullptr, nullptr, 0, 10,
       "@_zverror2:run.zvs*Table field \"missing\" was not initialized!\n", ""},
      {"traced script error", "DebugOutput(1)\nlocal t = {}\nlocal y = t.missing\n", {"-DEBUGDEVICE", "1"}, nullptr,
       nullptr, 0, 10, "@_zverror3:run.zvs*Table field \"missing\" was not initialized!\n", ""},
      {"error raised by a handler", "function f() Error(\"from the handler\") end\nSetTimeout(1, f, 10)\n"
       "while 1 do WaitEvent() end\n", {"-DEBUGDEVICE", "1"}, nullptr, nullptr, 0, 10,
       "@_zverror1:run.zvs*from the handler\n", ""},
      {"error in the options", "DebugPrint(\"never\")\n", {"-EXETYPE", "nothing"}, nullptr, nullptr, 0, 10, "",
       "ZorvanePlayer: Unknown executable type specified!"},
      {"error in the display's start-up", "DebugPrint(\"never\")\n",
       {"-BACKFILL", "TEXTURE", "-BRUSHFILE", "missing.iff", "-DEBUGDEVICE", "1"}, nullptr, nullptr, 0, 10,
       nullptr, ""},
  };
  for (const ExitCase& c : cases) {
    PlayerRun run = RunCase(c);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output << run.errors;
    if (c.output != nullptr) EXPECT_EQ(run.output, c.output) << c.what;
    else EXPECT_NE(run.output, "") << c.what << ": the report is missing";
    if (c.errorStart[0] == '\0') EXPECT_EQ(run.errors, "") << c.what;
    else EXPECT_EQ(run.errors.rfind(c.errorStart, 0), 0u) << c.what << ": " << run.errors;
  }
}

// Nothing to run: one line on standard error that says how to start the
// player, nothing on standard output.
TEST(ExitStatus, AStartWithoutAnAppletPrintsOneUsageLine) {
  const std::vector<std::string> starts[] = {{}, {"-WINDOW"}, {"-SOMETHING", "value"}};
  for (const auto& args : starts) {
    PlayerRun run = RunPlayerProgram(args);
    std::string what = args.empty() ? "no arguments" : args[0];
    EXPECT_EQ(run.status, 10) << what;
    EXPECT_EQ(run.output, "") << what;
    EXPECT_EQ(run.errors.rfind("Usage: ZorvanePlayer ", 0), 0u) << what << ": " << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << what << ": " << run.errors;
  }
}

TEST(ExitStatus, AStandAloneProgramExitsAsThePlayerDoes) {
  struct StandAloneCase {
    const char* source;
    int status;
    const char* output;
  } cases[] = {
      {"DebugPrint(\"own\")\n", 0, "own\n"},
      {"DebugPrint(\"own\")\n_g[\"end\"]()\n", 0, "own\n"},
      {"DebugPrint(\"own\")\nlocal t = {}\nlocal b = t.x\n", 10,
       "own\n@_zverror3:own.zvs*Table field \"x\" was not initialized!\n"},
  };
  Bytes player;
  ASSERT_TRUE(ReadWholeFile(ZV_PLAYER_PATH, &player));
  for (const StandAloneCase& c : cases) {
    TempDir dir;
    Bytes program;
    std::string error;
    ASSERT_TRUE(LinkApplet(player, SimpleApplet(c.source, "own.zvs"), &program, &error)) << error;
    ASSERT_TRUE(WriteWholeFile(dir.File("own"), program, true));
    PlayerLaunch launch;
    launch.program = dir.File("own");
    launch.args = {"-DEBUGDEVICE", "1"};
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, c.status) << c.source;
    EXPECT_EQ(run.output, c.output) << c.source;
    EXPECT_EQ(run.errors, "") << c.source;
  }
}

}  // namespace
