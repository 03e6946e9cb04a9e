// Every program of the build answers --help, its only word, with its usage
// on standard output and status 0; the player without an applet still
// prints its one usage line on standard error and fails.
#include <gtest/gtest.h>

#include <string>

#include "tests/player/support/player_run.h"
#include "zv_test_programs.h"

namespace {

TEST(ToolHelp, EveryProgramShowsItsUsageAndSucceeds) {
  const struct {
    const char* program;
    const char* usage;  // standard output starts with this
    const char* shows;  // and holds this further on
  } cases[] = {
      {ZV_PLAYER_PATH, "Usage: ZorvanePlayer APPLET", "-DEBUGDEVICE VALUE"},
      {ZV_ZVC_PATH, "usage: zvc ", "-a FILE"},
      {ZV_ZVPACK_PATH, "usage: zvpack ", "keydown"},
      {ZV_ZVDIS_PATH, "usage: zvdis FILE", "standard input"},
      {ZV_REXX_SEND_PATH, "usage: zvrexx [-s] [-n] PORT", "exit status"},
      {ZV_REXX_SERVER_PATH, "usage: zvrexxd", "16 at once"},
  };
  for (const auto& c : cases) {
    PlayerLaunch help;
    help.program = c.program;
    help.args = {"--help"};
    help.deadlineSeconds = 60;
    PlayerRun run = LaunchPlayer(help);
    EXPECT_EQ(run.status, 0) << c.program << ": " << run.errors;
    EXPECT_EQ(run.output.rfind(c.usage, 0), 0u) << c.program << ": " << run.output;
    EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.program << ": " << run.output;
    EXPECT_EQ(run.errors, "") << c.program;
  }
}

}  // namespace
