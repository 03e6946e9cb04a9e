// A break (SIGINT, Ctrl-C in the terminal) ends the real player program
// cleanly: exit code 0, no report, and its private T: directory removed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/player/support/player_run.h"
#include "tests/player/support/x_display.h"
#include "tools/chunk_builder.h"
#include "vm/opcodes.h"

namespace {

// A break at any moment of the start ends the run: the start holds its
// signals until their handlers are in, so none is lost in between. The break
// goes at starting delays of 10 to 300 ms (as soon after as the player has
// begun), headless and on an X server; the script, once it runs, would say
// "ran on" after an idle wait of two seconds that the break cuts short.
TEST(PlayerBreak, ABreakAtAnyMomentOfTheStartEndsTheRun) {
  XvfbServer server;
  ASSERT_TRUE(server.ready()) << "step: starting Xvfb";
  TempDir dir;
  WriteFileBytes(dir.File("idle.zva"), SimpleApplet("Wait(100)\nDebugPrint(\"ran on\")\n", "idle.zvs"));
  struct Host {
    const char* name;
    int firstMs, lastMs;
  };
  const Host hosts[] = {{"headless", 10, 300}, {"X", 60, 220}};
  for (const Host& host : hosts) {
    for (int ms = host.firstMs; ms <= host.lastMs; ms += 10) {
      std::string what = std::string(host.name) + ", " + std::to_string(ms) + " ms";
      std::string tmp = dir.File("tmp-" + what);
      std::filesystem::create_directory(tmp);
      PlayerLaunch launch;
      launch.args = {dir.File("idle.zva"), "-DEBUGDEVICE", "1"};
      launch.env = {"TMPDIR=" + tmp};
      if (host.name[0] == 'X') AddPlayerOnDisplay(&launch.env, server.display());
      else launch.env.insert(launch.env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
      launch.signal = SIGINT;
      launch.repeatSignal = false;
      launch.signalAfterMs = ms;
      launch.deadlineSeconds = 60;
      PlayerRun run = LaunchPlayer(launch);
      // 0: the quiet end of a break; 10: a start held up past the break's grace.
      EXPECT_TRUE(run.status == 0 || run.status == 10) << what << ": status " << run.status << "\n" << run.errors;
      EXPECT_EQ(run.output, "") << what << ": the script ran on";
      EXPECT_TRUE(IsEmptyDirectory(tmp)) << what;
    }
  }
}

// Busy loops of every shape: over several lines, on one line (each pass a
// backward jump on the same line), a numeric loop, and calls that never
// return to a new line of the main chunk. The break comes once the script
// has said it loops, so it is the loop that the break ends.
TEST(PlayerBreak, SigintEndsAScriptThatLoopsForever) {
  const char* const sources[] = {
      "local n = 0\ndebugprint(\"looping\")\nwhile 1 do\n  n = n + 1\nend\n",
      "debugprint(\"looping\") while 1 do end\n",
      "local s = 0 debugprint(\"looping\") for i = 1, 1e15 do s = s + i % 7 end\n",
      "local function spin(n) return n + 1 end\nlocal k = 0\ndebugprint(\"looping\")\nwhile 1 do k = spin(k) end\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    TempDir dir;
    std::string tmp = dir.File("tmp");
    std::filesystem::create_directory(tmp);
    WriteFileBytes(dir.File("loop.zva"), SimpleApplet(source, "loop.zvs"));
    PlayerRun run =
        RunPlayerProgramUntilSignal({dir.File("loop.zva"), "-DEBUGDEVICE", "1"}, SIGINT, {"TMPDIR=" + tmp}, "looping\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "looping\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(IsEmptyDirectory(tmp));
  }
}

// A loop whose every pass is one table constructor of 2^20 array slots (a
// 16 MB block allocated and cleared as one instruction): the break still
// ends it before its next instruction.
TEST(PlayerBreak, SigintEndsALoopOfHugeTableConstructors) {
  ChunkBuilder chunk;
  ChunkFunction& f = chunk.main;
  f.source = "@loop.zvs";
  f.registerCount = 2;
  f.SetLine(1);
  f.EmitABx(OpGetGlobal, 0, f.StringConstant("debugprint"));
  f.EmitABx(OpLoadConstant, 1, f.StringConstant("looping"));
  f.EmitABC(OpCall, 0, 2, 1);
  f.SetLine(2);
  f.EmitABC(OpNewTable, 0, 20 << 3 | 1, 0);  // (1) << 20 slots
  f.EmitJump(-2);
  f.EmitReturn();
  AppletWriter w;
  w.Script(chunk.Bytes());
  TempDir dir;
  WriteFileBytes(dir.File("tables.zva"), w.Build());
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("tables.zva"), "-DEBUGDEVICE", "1"}, SIGINT, {}, "looping\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "looping\n");
  EXPECT_EQ(run.errors, "");
}

TEST(PlayerBreak, AScriptThatEndsLeavesNoTemporaryDirectory) {
  TempDir dir;
  std::string tmp = dir.File("tmp");
  std::filesystem::create_directory(tmp);
  WriteFileBytes(dir.File("ok.zva"), SimpleApplet("local x = 1\n", "ok.zvs"));
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("ok.zva")}, 0, {"TMPDIR=" + tmp});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(IsEmptyDirectory(tmp));
}

}  // namespace
