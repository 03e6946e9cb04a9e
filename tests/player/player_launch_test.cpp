// The launcher the player's tests run it with: what it promises about the
// moment of its signal, checked with a shell in the player's place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"

namespace {

// The work done when the signal is due (a test stops the player's X server
// there) comes before the signal, also when the condition turns true
// between two looks of the launcher: the program makes its marker once its
// handler is in, and the condition holds from its second look at it on.
TEST(PlayerLaunchSignal, GoesAfterTheWorkDoneWhenItIsDue) {
  TempDir dir;
  const std::string marker = dir.File("ready"), done = dir.File("done");
  PlayerLaunch launch;
  launch.program = "/bin/sh";
  launch.args = {"-c", "trap 'test -e " + done + " && exit 7; exit 9' TERM; : >" + marker +
                           "; while :; do sleep 0.01; done"};
  launch.signal = SIGTERM;
  launch.repeatSignal = false;
  int looks = 0;
  launch.signalReady = [&looks, marker] { return access(marker.c_str(), F_OK) == 0 && ++looks >= 2; };
  launch.whenReady = [done] { WriteFileBytes(done, {}); };
  launch.deadlineSeconds = 60;
  PlayerRun run = LaunchPlayer(launch);
  EXPECT_EQ(run.status, 7) << "the signal went before the work (9) or the run failed\n" << run.errors;
}

}  // namespace
