// A break (SIGINT, Ctrl-C in the terminal) ends the real player program
// cleanly: exit code 0, no report, and its private T: directory removed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/player/support/player_run.h"

namespace {

// True only when the path exists, is a directory and has no entries, so a TMPDIR the player
// deleted outright also fails the check.
bool IsEmptyDirectory(const std::string& path) {
  return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

TEST(PlayerBreak, SigintEndsAScriptThatLoopsForever) {
  TempDir dir;
  std::string tmp = dir.File("tmp");
  // The run's TMPDIR is created beforehand, so an empty directory afterwards shows the player
  // removed its private directory inside it.
  std::filesystem::create_directory(tmp);
  const char* source =
      "local n = 0\n"
      "while 1 do\n"
      "  n = n + 1\n"
      "end\n";
  WriteFileBytes(dir.File("loop.zva"), SimpleApplet(source, "loop.zvs"));
  // The script loops forever, so only the SIGINT can end this run.
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("loop.zva"), "-DEBUGDEVICE", "1"}, SIGINT, {"TMPDIR=" + tmp});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(IsEmptyDirectory(tmp));
}

TEST(PlayerBreak, AScriptThatEndsLeavesNoTemporaryDirectory) {
  TempDir dir;
  std::string tmp = dir.File("tmp");
  std::filesystem::create_directory(tmp);
  WriteFileBytes(dir.File("ok.zva"), SimpleApplet("local x = 1\n", "ok.zvs"));
  // This script ends by itself after one assignment, so the cleanup is checked without a break.
  PlayerRun run = RunPlayerProgramUntilSignal({dir.File("ok.zva")}, 0, {"TMPDIR=" + tmp});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(IsEmptyDirectory(tmp));
}

}  // namespace
