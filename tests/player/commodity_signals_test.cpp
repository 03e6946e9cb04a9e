// The commodity's commands as the real player program gets them: SIGTERM
// is its quit (a close request that a CloseWindow handler or label answers,
// else a quiet end; a second one while the request is pending is a break),
// SIGUSR1 hides the display and SIGUSR2 shows it, unless NOHIDE is given.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/player/support/player_run.h"

namespace {

// A step of a case: the signal, sent once standard output holds the text
// (or, when trace is set, once the host trace holds it).
struct SignalAt {
  int signal;
  const char* text;
  bool trace = false;
};

struct CommodityCase {
  const char* what;
  const char* source;
  std::vector<SignalAt> steps;
  std::vector<std::string> options;
  const char* output;  // standard output at the end, exactly
};

struct CommodityRun {
  PlayerRun run;
  std::string written;  // the file out.txt the script wrote
  bool tmpEmpty;        // the player's temporary files are all gone
};

CommodityRun RunCase(const CommodityCase& c) {
  TempDir dir;
  std::string tmp = dir.File("tmp");
  std::filesystem::create_directory(tmp);
  WriteFileBytes(dir.File("c.zva"), SimpleApplet(c.source, "c.zvs"));
  PlayerLaunch launch;
  launch.args = {dir.File("c.zva"), "-DEBUGDEVICE", "1"};
  launch.args.insert(launch.args.end(), c.options.begin(), c.options.end());
  std::string trace = dir.File("trace.txt");
  launch.env = {"TMPDIR=" + tmp, "ZV_HOST_TRACE=" + trace};
  launch.cwd = dir.path();
  for (const SignalAt& s : c.steps) {
    PlayerSignalStep step;
    step.signal = s.signal;
    std::string text = s.text;
    if (s.trace) step.ready = [trace, text] { return FileHoldsText(trace, text); };
    else step.waitFor = text;
    launch.steps.push_back(step);
  }
  CommodityRun r;
  r.run = LaunchPlayer(launch);
  r.written = ReadFileText(dir.File("out.txt"));
  r.tmpEmpty = std::filesystem::is_empty(tmp);
  return r;
}

// Written first by every script: a file the end of the run must flush.
const char* const kLines =
    "OpenFile(1, \"out.txt\", #MODE_WRITE)\n"
    "for i = 1, 100 do WriteLine(1, \"line\") end\n";

TEST(CommoditySignals, TermIsACloseRequestThatTheScriptMayAnswer) {
  const CommodityCase cases[] = {
      {"no handler: a quiet end", "DebugPrint(\"ready\")\nwhile 1 do WaitEvent() end\n", {{SIGTERM, "ready\n"}}, {"-NOHIDE"},
       "ready\n"},
      {"no handler, a busy script: a quiet end", "DebugPrint(\"ready\")\nlocal n = 0\nwhile 1 do n = n + 1 end\n",
       {{SIGTERM, "ready\n"}}, {}, "ready\n"},
      {"a handler that ends the script",
       "function closing(m) DebugPrint(m.action) done = 1 end\n"
       "InstallEventHandler({CloseWindow = closing})\n"
       "done = 0\nDebugPrint(\"ready\")\n"
       "while done == 0 do WaitEvent() end\nDebugPrint(\"after\")\n",
       {{SIGTERM, "ready\n"}}, {}, "ready\nCloseWindow\nafter\n"},
      // The first request is ignored; the script waits on, and a second
      // SIGTERM once the first was answered is a request again.
      {"a handler that ignores it",
       "function closing(m) DebugPrint(\"ignored\") count = count + 1 end\n"
       "InstallEventHandler({CloseWindow = closing})\n"
       "count = 0\nDebugPrint(\"ready\")\n"
       "while count < 2 do WaitEvent() end\nDebugPrint(\"twice\")\n",
       {{SIGTERM, "ready\n"}, {SIGTERM, "ignored\n"}}, {}, "ready\nignored\nignored\ntwice\n"},
      // A script that never waits leaves the request pending: the second
      // SIGTERM ends it as a break does.
      {"a second one while the request is pending",
       "function closing(m) DebugPrint(\"handled\") end\n"
       "InstallEventHandler({CloseWindow = closing})\n"
       "DebugPrint(\"ready\")\nlocal n = 0\nwhile 1 do n = n + 1 end\n",
       {{SIGTERM, "ready\n"}, {SIGTERM, "event closewindow 0 0 0\n", true}}, {}, "ready\n"},
  };
  for (const CommodityCase& c : cases) {
    std::string source = std::string(kLines) + c.source;
    CommodityCase withLines = c;
    withLines.source = source.c_str();
    CommodityRun r = RunCase(withLines);
    EXPECT_EQ(r.run.status, 0) << c.what << "\n" << r.run.errors;
    EXPECT_EQ(r.run.output, c.output) << c.what;
    EXPECT_EQ(r.run.errors, "") << c.what;
    std::string lines;
    for (int i = 0; i < 100; i++) lines += "line\n";
    EXPECT_EQ(r.written, lines) << c.what;
    EXPECT_TRUE(r.tmpEmpty) << c.what;
  }
}

// SIGUSR1 hides the display and SIGUSR2 shows it, each through its event;
// with NOHIDE both do nothing. Each case ends with a SIGTERM answered by
// the script's CloseWindow handler.
TEST(CommoditySignals, UsrSignalsHideAndShowUnlessNoHide) {
  const char* const source =
      "function hidden(m) DebugPrint(\"hidden\") end\n"
      "function shown(m) DebugPrint(\"shown\") end\n"
      "function closing(m) DebugPrint(\"closing\") done = 1 end\n"
      "InstallEventHandler({HideWindow = hidden, ShowWindow = shown, CloseWindow = closing})\n"
      "done = 0\nDebugPrint(\"ready\")\n"
      "while done == 0 do WaitEvent() end\n";
  const CommodityCase cases[] = {
      {"hide and show", source,
       {{SIGUSR1, "ready\n"}, {SIGUSR2, "hidden\n"}, {SIGTERM, "shown\n"}}, {}, "ready\nhidden\nshown\nclosing\n"},
      // The hide and show have reached the player before the quit; the
      // pump sees them no later than the quit, and leaves them alone.
      {"NOHIDE", source, {{SIGUSR1, "ready\n"}, {SIGUSR2, "ready\n"}, {SIGTERM, "ready\n"}}, {"-NOHIDE"},
       "ready\nclosing\n"},
  };
  for (const CommodityCase& c : cases) {
    std::string withLines = std::string(kLines) + c.source;
    CommodityCase copy = c;
    copy.source = withLines.c_str();
    CommodityRun r = RunCase(copy);
    EXPECT_EQ(r.run.status, 0) << c.what << "\n" << r.run.errors;
    EXPECT_EQ(r.run.output, c.output) << c.what << "\n" << r.run.errors;
  }
}

}  // namespace
