// Settings that name files: one that cannot be used says so in one line on
// standard error at the start, naming the setting and the path. An input
// script or an answers file that cannot be read (missing, a folder, a FIFO,
// a device) stops the start as a failure, without waiting on a FIFO; a log
// or a dump that cannot be written leaves the run going.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/player/support/player_run.h"

namespace {

struct SettingCase {
  const char* variable;
  const char* value;    // in the test's folder
  const char* what;     // the line's words before the path
  const char* problem;  // the line's end
  bool stops;           // the start stops (status 10, the applet does not run)
  bool unprivileged;    // run as an unprivileged user
};

const SettingCase kCases[] = {
    {"ZV_REQUESTER_ANSWERS", "missing.txt", "read the requester answers", "No such file or directory", true, false},
    {"ZV_REQUESTER_ANSWERS", "folder", "read the requester answers", "Is a directory", true, false},
    {"ZV_REQUESTER_ANSWERS", "fifo", "read the requester answers", "not a regular file", true, false},
    {"ZV_INPUT_SCRIPT", "missing.txt", "read the input script", "No such file or directory", true, false},
    {"ZV_INPUT_SCRIPT", "folder", "read the input script", "Is a directory", true, false},
    {"ZV_INPUT_SCRIPT", "fifo", "read the input script", "not a regular file", true, false},
    {"ZV_FRAME_LOG", "no/such/folder/frames.log", "write the frame log", "No such file or directory", false, false},
    {"ZV_FRAME_LOG", "locked/frames.log", "write the frame log", "Permission denied", false, true},
    {"ZV_FRAME_LOG", "fifo", "write the frame log", "a FIFO that nobody reads", false, false},
    {"ZV_HOST_TRACE", "no/such/folder/trace.txt", "write the host trace", "No such file or directory", false, false},
    {"ZV_HOST_TRACE", "locked/trace.txt", "write the host trace", "Permission denied", false, true},
    {"ZV_HOST_TRACE", "folder", "write the host trace", "Is a directory", false, false},
    {"ZV_DUMP_DISPLAY", "no/such/folder/dump.png", "write the display dump", "No such file or directory", false, false},
    {"ZV_DUMP_DISPLAY", "locked/dump.png", "write the display dump", "Permission denied", false, true},
    {"ZV_DUMP_DISPLAY", "folder", "write the display dump", "Is a directory", false, false},
    {"ZV_AUDIO_CAPTURE", "folder", "write the audio capture", "Is a directory", false, false},
    {"ZV_AUDIO_CAPTURE", "locked/out.wav", "write the audio capture", "Permission denied", false, true},
};

TEST(SettingFiles, ASettingThatCannotBeUsedSaysSoInOneLine) {
  TempDir dir;
  WriteFileBytes(dir.File("a.zva"), SimpleApplet("DebugPrint(\"ran\")\n", "a.zvs"));
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
  ASSERT_EQ(mkdir(dir.File("locked").c_str(), 0755), 0);
  GiveToUnprivilegedUser(dir.path());
  // The locked folder stays the test's own: nobody else may write there.
  ASSERT_EQ(chown(dir.File("locked").c_str(), geteuid(), getegid()), 0);
  ASSERT_EQ(chmod(dir.File("locked").c_str(), 0755), 0);
  for (const SettingCase& c : kCases) {
    std::string path = dir.File(c.value);
    SCOPED_TRACE(std::string(c.variable) + "=" + path);
    if (c.unprivileged && UnprivilegedWrapper().empty()) continue;  // no other user to be
    PlayerLaunch launch;
    launch.args = {dir.File("a.zva")};
    launch.env = {std::string(c.variable) + "=" + path, "ZV_VIRTUAL_CLOCK=1"};
    launch.cwd = dir.path();
    if (c.unprivileged) launch.wrapper = UnprivilegedWrapper();
    launch.deadlineSeconds = 60;
    PlayerRun run = LaunchPlayer(launch);
    ASSERT_NE(run.status, 128 + SIGKILL) << "the run hung";
    EXPECT_EQ(run.errors, "ZorvanePlayer: cannot " + std::string(c.what) + " " + path + " (" + c.variable +
                              "): " + c.problem + "\n");
    if (c.stops) {
      EXPECT_EQ(run.status, 10);
      EXPECT_EQ(run.output, "");
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, "ran\n");
    }
  }
  // Nothing was made where it could not be.
  EXPECT_TRUE(DirectoryEntries(dir.File("folder")).empty());
  EXPECT_TRUE(DirectoryEntries(dir.File("locked")).empty());

  // Files that can be used give no line.
  dir.Write("answers.txt", {});
  dir.Write("input.txt", {});
  PlayerRun run = RunPlayerProgramUntilSignal(
      {dir.File("a.zva")}, 0,
      {"ZV_REQUESTER_ANSWERS=" + dir.File("answers.txt"), "ZV_INPUT_SCRIPT=" + dir.File("input.txt"),
       "ZV_FRAME_LOG=" + dir.File("frames.log"), "ZV_HOST_TRACE=" + dir.File("trace.txt"),
       "ZV_DUMP_DISPLAY=" + dir.File("dump.png"), "ZV_AUDIO_CAPTURE=" + dir.File("out.wav"), "ZV_VIRTUAL_CLOCK=1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "ran\n");
  EXPECT_EQ(run.errors, "");
  struct stat st;
  EXPECT_EQ(stat(dir.File("trace.txt").c_str(), &st), 0);
  EXPECT_EQ(stat(dir.File("out.wav").c_str(), &st), 0);
}

}  // namespace
