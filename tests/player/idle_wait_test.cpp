// A player that waits for nothing sleeps: over two seconds of a Wait, or of
// a WaitEvent with no event coming, all of its threads together wake only a
// few times a second (each wake-up is a context switch of the thread), with
// the display open headless and with an input script loaded.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/wakeups.h"
#include "tests/player/support/x_display.h"

namespace {

// The most wake-ups a second a waiting player may have.
constexpr double kMostWakeups = 30;

struct IdleCase {
  const char* name;
  const char* wait;
  bool inputScript;
};

void PrintTo(const IdleCase& c, std::ostream* out) { *out << c.name; }

class IdleWait : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleWait, WakesOnlyAFewTimesASecond) {
  const IdleCase& c = GetParam();
  TempDir dir;
  // The marker file says the script has reached its wait.
  std::string source = std::string("OpenFile(9, \"ready\", #MODE_WRITE)\nCloseFile(9)\n") + c.wait;
  WriteFileBytes(dir.File("idle.zva"), SimpleApplet(source, "idle.zvs"));
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  if (c.inputScript) {
    // Timed input far in the future: the wait must wake for it then, not before.
    std::ofstream(dir.File("input.txt")) << "900000 key a down\n";
    env.push_back("ZV_INPUT_SCRIPT=" + dir.File("input.txt"));
  }
  pid_t pid = SpawnPlayerIn(dir.path(), {"idle.zva"}, env);
  ASSERT_GT(pid, 0);
  std::string ready = dir.File("ready");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(ready) || waitpid(pid, nullptr, WNOHANG) != 0; }))
      << "step: the script reaching its wait";
  double rate = WakeupsPerSecond(pid, 2.0);
  EXPECT_GE(rate, 0) << "the player ended during its wait";
  EXPECT_LE(rate, kMostWakeups) << "context switches a second while waiting";
  int status = EndWithBreak(&pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(Waits, IdleWait,
                         ::testing::Values(IdleCase{"Wait", "Wait(3600, #SECONDS)\n", false},
                                           IdleCase{"WaitEvent", "while 1 do WaitEvent() end\n", false},
                                           IdleCase{"WaitWithInputScript", "Wait(3600, #SECONDS)\n", true},
                                           IdleCase{"WaitEventWithInputScript", "while 1 do WaitEvent() end\n",
                                                    true}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });

}  // namespace
