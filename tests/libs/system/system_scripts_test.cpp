// The real player program runs scripts that call the system commands: the
// error report, DebugPrint's output, the command line it was given, the
// program information, ExitOnError, End, waits on the virtual clock and the
// command-table dump.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/player/support/player_run.h"

namespace {

// Runs source as the applet sys.zva with the extra arguments after
// "-DEBUGDEVICE 1" and returns what the player wrote to standard output.
PlayerRun RunSystemApplet(const TempDir& dir, const std::string& source, const std::vector<std::string>& extra = {},
                          const std::vector<std::string>& env = {}) {
  WriteFileBytes(dir.File("sys.zva"), SimpleApplet(source, "sys.zvs"));
  std::vector<std::string> args = {dir.File("sys.zva"), "-DEBUGDEVICE", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  // Environment variables such as ZV_VIRTUAL_CLOCK need the other runner; runs without them go
  // through RunPlayerProgram.
  PlayerRun run = env.empty() ? RunPlayerProgram(args) : RunPlayerProgramUntilSignal(args, 0, env);
  // A run that ends with its DEBUGDEVICE line exits with 10.
  EXPECT_EQ(run.status, run.output.find("@_zverror") != std::string::npos ? 10 : 0) << run.output;
  // Even failing scripts write nothing to standard error: their report line goes to standard
  // output with the rest.
  EXPECT_EQ(run.errors, "");
  return run;
}

TEST(SystemScripts, ErrorTextsReachTheReportVerbatim) {
  TempDir dir;
  const struct {
    const char* text;  // in the test dialect
    std::string shown;
  } cases[] = {
      {"'%n%s'", "%n%s"},
      {"'%d%ld %s%s%s 100%'", "%d%ld %s%s%s 100%"},
      {"'two\\nlines'", "two\nlines"},
      {"''", ""},
  };
  for (const auto& c : cases) {
    PlayerRun run = RunSystemApplet(dir, std::string("local a = 1\nError(") + c.text + ")\n");
    // The report reads "@_zverror", the line number, ":", the script name, "*" and the message;
    // printf-style sequences, newlines and an empty text pass unchanged.
    EXPECT_EQ(run.output, "@_zverror2:sys.zvs*" + c.shown + "\n") << c.text;
  }
  // GetErrorName shows the same text, and a failing command's message keeps
  // a script's text as it is.
  PlayerRun run = RunSystemApplet(dir,
                                  "ExitOnError(0)\nError('%s%n')\nDebugPrint(GetErrorName(1238))\n"
                                  "ExitOnError(1)\nOpenCatalog('x', 0)\nWaitTimer(42, 1)\n");
  EXPECT_EQ(run.output, "%s%n\n@_zverror6:sys.zvs*Could not find timer 42!\n");
}

TEST(SystemScripts, DebugPrintWritesToStandardOutput) {
  TempDir dir;
  PlayerRun run = RunSystemApplet(dir, "DebugPrint('hello', 1, nil)\nDebugStr('%s')\nDebugVal(GetType({}))\n");
  // DebugPrint joins its arguments with spaces and shows nil as "Nil", DebugStr prints a '%s' text
  // as it is, and GetType of a table is 4.
  EXPECT_EQ(run.output, "hello 1 Nil\n%s\n4\n");
}

TEST(SystemScripts, GetCommandLineSeesTheOptionsThatAreNotThePlayers) {
  TempDir dir;
  PlayerRun run = RunSystemApplet(dir,
                                  "local t, n = GetCommandLine()\n"
                                  "for i = 0, n - 1 do DebugPrint(t[i].arg .. '=' .. t[i].param) end\n"
                                  "DebugPrint(n)\n",
                                  {"-FOO", "bar baz", "-window", "-Level=3", "-flag"});
  // "-window" is absent from the result. "-FOO" takes the following non-option argument as its
  // param, "-Level=3" splits at '=', and "-flag" has an empty param, which makes n = 3; the table
  // is indexed from 0.
  EXPECT_EQ(run.output, "FOO=bar baz\nLevel=3\nflag=\n3\n");
}

TEST(SystemScripts, GetProgramInfoNamesTheApplet) {
  TempDir dir;
  PlayerRun run = RunSystemApplet(dir, "local kind, applet, program = GetProgramInfo()\nDebugPrint(kind, applet)\n"
                                       "DebugPrint(StrLen(program) > 0)\n");
  // The third value, the program path, is only checked to be non-empty, which DebugPrint shows as
  // 1.
  EXPECT_EQ(run.output, "1 " + dir.File("sys.zva") + "\n1\n");
}

TEST(SystemScripts, ExitOnErrorOffLetsAFailingCommandContinue) {
  TempDir dir;
  PlayerRun run = RunSystemApplet(dir,
                                  "ExitOnError(0)\n"
                                  "local a = GetMemoryInfo(9)\n"
                                  "DebugPrint(GetLastError(), a)\n"
                                  "Sort({1, 'x'})\n"
                                  "DebugPrint(GetLastError())\n"
                                  "ExitOnError(1)\n"
                                  "Sort({1, 'x'})\n"
                                  "DebugPrint('not reached')\n");
  EXPECT_EQ(run.output, "1055 Nil\n1019\n@_zverror7:sys.zvs*Wrong data type specified!\n");
}

TEST(SystemScripts, EndStopsTheScriptQuietly) {
  TempDir dir;
  // End is reached through _g['end'] because end is a keyword of the script language. The run
  // still exits with 0, since no report line is written.
  PlayerRun run = RunSystemApplet(dir, "DebugPrint('a')\n_g['end']()\nDebugPrint('b')\nError('not reached')\n");
  EXPECT_EQ(run.output, "a\n");
}

TEST(SystemScripts, WaitsRunOnTheVirtualClock) {
  TempDir dir;
  // Ten minutes of waiting pass at once and exactly (unit 0: seconds).
  PlayerRun run = RunSystemApplet(dir,
                                  "StartTimer(1)\nWait(10 * 60, 0)\nWait(50)\nWaitTimer(1, 601500)\n"
                                  "DebugPrint(GetTimer(1))\nWait(3000)\nDebugPrint(GetTimer(1))\n",
                                  {}, {"ZV_VIRTUAL_CLOCK=1"});
  // Wait(600, 0) is 600000 ms and Wait(50) is 50 ticks, or 1000 ms, so the timer reads 601000.
  // WaitTimer then waits the remaining 500 ms and restarts the timer, which gives 0. Wait(3000)
  // ticks later adds 60000.
  EXPECT_EQ(run.output, "0\n60000\n");
}

TEST(SystemScripts, TheCommandTableDumpListsTheSystemCommands) {
  TempDir dir;
  std::string dump = dir.File("commands.txt");
  // The command-table dump is written to the path that follows "-PRIVATE1".
  RunSystemApplet(dir, "DebugPrint('not run')\n", {"-PRIVATE1", dump});
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  size_t start = all.find("::system\n");
  ASSERT_NE(start, std::string::npos);
  // The search starts at start + 2 so that it skips the section's own "::" and stops at the next
  // section's marker.
  size_t end = all.find("::", start + 2);
  ASSERT_NE(end, std::string::npos);
  // The section holds its name, then the count 48, then one command name per line in table order.
  EXPECT_EQ(all.substr(start, end - start),
            "::system\n48\nWait\nOpenCatalog\nCloseCatalog\nGetCatalogString\nGetDate\nGetTime\nGetWeekday\n"
            "GetDateNum\nGetTimer\nPauseTimer\nResumeTimer\nStartTimer\nStopTimer\nSystemRequest\nGetMemoryInfo\nEnd\n"
            "GetErrorName\nSort\nDebugStr\nDebugVal\nDebugPrint\nExitOnError\nGetLastError\nDebugOutput\nGetType\n"
            "IIf\nInsertItem\nRemoveItem\nListItems\nStringRequest\nUnpack\nSetMetaTable\nGetMetaTable\nRawEqual\nRawGet\nRawSet\n"
            "GCInfo\nCollectGarbage\nError\nWaitTimer\nFileRequest\nPathRequest\nIPairs\nPairs\nNextItem\nGetVersion\nGetCommandLine\n"
            "GetProgramInfo\n");
}

}  // namespace
