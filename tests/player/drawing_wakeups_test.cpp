// A player that draws sleeps between its frames: a script that draws a box
// and waits a frame 50 times a second, one that draws and waits a tick, and
// a 64x64 anim looping at 60 frames a second wake the player (all of its
// threads together, each wake-up a context switch) only a few times a
// frame, not on a timer of their own. The frame log (or the script's own
// output) shows that the frames were really made.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/player/support/anim_writer.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"
#include "tests/player/support/wakeups.h"
#include "tests/player/support/x_display.h"
#include "tools/zvpack/applet_writer.h"

namespace {

// The most wake-ups a frame may cost: a frame needs one or two (the end of
// the frame's sleep, the end of a timed wait); the rest is slack for a
// loaded machine. A tick of its own would cost about twenty.
constexpr double kMostWakeupsPerFrame = 6;
constexpr double kSeconds = 2.0;

// A 64x64 anim of eight frames, each differing from the one before.
std::vector<uint8_t> LoopAnim() {
  AnimSpec spec;
  spec.first.width = 64;
  spec.first.height = 64;
  spec.first.planes = 2;
  spec.first.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (uint32_t k = 0; k < 8; k++) {
    std::vector<uint32_t> pens;
    for (uint32_t y = 0; y < 64; y++)
      for (uint32_t x = 0; x < 64; x++) pens.push_back((x / 8 + y / 8 + k) % 4);
    if (k == 0) spec.first.pixels = pens;
    else spec.frames.push_back(pens);
  }
  return WriteAnim(spec);
}

struct DrawingCase {
  const char* name;
  const char* loop;        // runs for ever once the marker file is written
  double framesPerSecond;  // the most frames a second it makes
  const char* progress;    // the file with a line for each frame made
};

void PrintTo(const DrawingCase& c, std::ostream* out) { *out << c.name; }

class DrawingWakeups : public ::testing::TestWithParam<DrawingCase> {};

long LinesOf(const std::string& path) {
  std::istringstream text(ReadFileText(path));
  long n = 0;
  for (std::string line; std::getline(text, line);) n++;
  return n;
}

TEST_P(DrawingWakeups, WakeOnlyAFewTimesAFrame) {
  const DrawingCase& c = GetParam();
  // The frames are presented through SDL's offscreen driver, whose OpenGL is
  // Mesa's rasterizer on the processor: as it comes, its pool of threads
  // would wake at every present (the player draws through SDL's software
  // renderer instead), and with the threads the user gave it none.
  for (const char* threads : {"", "LP_NUM_THREADS=0"}) {
    SCOPED_TRACE(*threads != '\0' ? threads : "Mesa as it comes");
    TempDir dir;
    WriteFileBytes(dir.File("loop.anim"), LoopAnim());
    std::string source =
        std::string("LoadAnim(1, \"loop.anim\")\nOpenFile(9, \"ready\", #MODE_WRITE)\nCloseFile(9)\n") + c.loop;
    AppletWriter applet;
    applet.DisplaySize(160, 120).DisplayColor(0x203040).Script(CompileForTest(source, "draw.zvs"));
    WriteFileBytes(dir.File("draw.zva"), applet.Build());
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "ZV_FRAME_LOG=" + dir.File("frames.log")};
    if (*threads != '\0') env.push_back(threads);
    pid_t pid = SpawnPlayerIn(dir.path(), {"draw.zva"}, env, dir.File("output.txt"));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntil([&] {
      return std::filesystem::exists(dir.File("ready")) || waitpid(pid, nullptr, WNOHANG) != 0;
    })) << "step: the script reaching its drawing";
    double rate = WakeupsPerSecond(pid, kSeconds);
    EXPECT_GE(rate, 0) << "the player ended while drawing";
    EXPECT_LE(rate, kMostWakeupsPerFrame * c.framesPerSecond) << "context switches a second while drawing";
    int status = EndWithBreak(&pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The frames were really made: the run, longer than the counting, made at
    // least a quarter of the frames the counting allowed for.
    EXPECT_GE(LinesOf(dir.File(c.progress)), long(c.framesPerSecond * kSeconds / 4)) << "frames made";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, DrawingWakeups,
    ::testing::Values(
        DrawingCase{"BoxAndFrameWaitAt50", "SetFPSLimit(50)\nwhile 1 do Box(0, 0, 20, 20, $FF0000)\nVWait() end\n", 50,
                    "frames.log"},
        DrawingCase{"BoxAndTickWait", "n = 0\nwhile 1 do n = n + 1\nBox(n % 100, 0, 20, 20, $FF0000)\nDebugPrint(n)\nWait(1) end\n", 50,
                    "output.txt"},
        DrawingCase{"LoopingAnimAt60", "PlayAnim(1, 10, 10, 0, 0)\n", 60, "frames.log"}),
    [](const ::testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.name); });

}  // namespace
