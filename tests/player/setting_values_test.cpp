// Settings that hold a value: one the player cannot use is not dropped in
// silence. It gives one line on standard error that names the setting, the
// value and what the player uses instead, and the run goes on. Values that
// can be used, and settings left empty, give no line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>

#include "tests/player/support/player_run.h"

namespace {

struct ValueCase {
  std::string setting;  // NAME=value
  std::string line;     // what standard error holds ("" for nothing)
};

std::string Cores() {
  unsigned n = std::thread::hardware_concurrency();
  return std::to_string(n < 1 ? 1 : n > 64 ? 64 : n);
}

TEST(SettingValues, AValueThatCannotBeUsedIsNamedWithWhatIsUsedInstead) {
  TempDir dir;
  // The script opens a port, so that ZV_REXX_STALL_MS is read too.
  WriteFileBytes(dir.File("a.zva"), SimpleApplet("CreateRexxPort(\"SETTINGS\")\nDebugPrint(\"ran\")\n", "a.zvs"));
  const std::string cores = Cores();
  const ValueCase cases[] = {
      {"ZV_THREADS=0", "ZorvanePlayer: ZV_THREADS=\"0\" is not a whole number from 1 to 64; using " + cores + "\n"},
      {"ZV_THREADS=65", "ZorvanePlayer: ZV_THREADS=\"65\" is not a whole number from 1 to 64; using 64\n"},
      {"ZV_THREADS=abc", "ZorvanePlayer: ZV_THREADS=\"abc\" is not a whole number from 1 to 64; using " + cores + "\n"},
      {"ZV_THREADS=2", ""},
      {"ZV_SEED=abc", "ZorvanePlayer: ZV_SEED=\"abc\" is not a whole number; using the time as the seed\n"},
      {"ZV_SEED=-7", ""},
      {"ZV_VIRTUAL_CLOCK=yes", "ZorvanePlayer: ZV_VIRTUAL_CLOCK=\"yes\" is not 1 or 0; using the real clock\n"},
      {"ZV_VIRTUAL_CLOCK=0", ""},
      {"ZV_REXX_STALL_MS=abc",
       "ZorvanePlayer: ZV_REXX_STALL_MS=\"abc\" is not a whole number from 100 to 3600000; using 10000\n"},
      {"ZV_REXX_STALL_MS=5000", ""},
      {"ZV_MEMORY_BUDGET=", ""},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.setting);
    PlayerLaunch launch;
    launch.args = {dir.File("a.zva"), "-DEBUGDEVICE", "1"};
    launch.env = {c.setting, "XDG_RUNTIME_DIR=" + dir.path()};
    launch.cwd = dir.path();
    launch.deadlineSeconds = 60;
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "ran\n");
    EXPECT_EQ(run.errors, c.line);
  }
}

// The memory budget's line gives the budget it falls back to, which depends
// on the machine: its form is checked, and the run goes on.
TEST(SettingValues, AMemoryBudgetThatIsNoNumberFallsBackToHalfTheMemory) {
  TempDir dir;
  WriteFileBytes(dir.File("a.zva"), SimpleApplet("DebugPrint(\"ran\")\n", "a.zvs"));
  for (const char* value : {"abc", "-1", "12M"}) {
    SCOPED_TRACE(value);
    PlayerLaunch launch;
    launch.args = {dir.File("a.zva"), "-DEBUGDEVICE", "1"};
    launch.env = {std::string("ZV_MEMORY_BUDGET=") + value};
    launch.deadlineSeconds = 60;
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "ran\n");
    const std::string head = std::string("ZorvanePlayer: ZV_MEMORY_BUDGET=\"") + value +
                             "\" is not a whole number of MiB; using ";
    EXPECT_EQ(run.errors.substr(0, head.size()), head) << run.errors;
    EXPECT_EQ(run.errors.substr(run.errors.size() - 5), " MiB\n") << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  }
}

// A relative folder of ZV_ASSIGNS is taken from the folder the player was
// started in, as every setting's relative name is, not from the applet's.
TEST(SettingValues, RelativeAssignFoldersAreTakenFromTheStartFolder) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("applet").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("w").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("w/data").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("applet/w").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("applet/w/data").c_str(), 0755), 0);
  dir.Write("w/data/start.txt", {'s'});
  dir.Write("applet/w/data/applet.txt", {'a'});
  WriteFileBytes(dir.File("applet/a.zva"),
                 SimpleApplet("DebugPrint(FileSize(\"DATA:start.txt\"), Exists(\"DATA:applet.txt\"))\n", "a.zvs"));
  PlayerLaunch launch;
  launch.args = {"applet/a.zva", "-DEBUGDEVICE", "1"};
  launch.env = {"ZV_ASSIGNS=DATA=w/data"};
  launch.cwd = dir.path();
  PlayerRun run = LaunchPlayer(launch);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "1 0\n") << run.errors;
}

// An "Out of memory!" that the budget caused says so; a write cut short by
// the file size limit does not blame the disk; a compiled script given as
// the applet says what makes an applet of it.
TEST(SettingValues, ReportsSayWhatReallyStoppedTheScript) {
  TempDir dir;
  WriteFileBytes(dir.File("grow.zva"), SimpleApplet("local t = {}\nfor i = 1, 10000000 do t[i] = i end\n", "grow.zvs"));
  WriteFileBytes(dir.File("big.zva"),
                 SimpleApplet("OpenFile(1, \"big.bin\", #MODE_WRITE)\n"
                              "for i = 1, 200 do WriteLine(1, \"0123456789012345678901234567890123456789\") end\n"
                              "CloseFile(1)\n",
                              "big.zvs"));
  WriteFileBytes(dir.File("hello.zvb"), CompileForTest("DebugPrint(1)\n", "hello.zvs"));

  PlayerLaunch budget;
  budget.args = {dir.File("grow.zva"), "-DEBUGDEVICE", "1"};
  budget.env = {"ZV_MEMORY_BUDGET=10"};
  PlayerRun run = LaunchPlayer(budget);
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.output,
            "@_zverror2:grow.zvs*Out of memory! (the script's memory budget of 10 MiB was reached; "
            "ZV_MEMORY_BUDGET sets it)\n");

  PlayerLaunch limited;
  limited.args = {dir.File("big.zva"), "-DEBUGDEVICE", "1"};
  limited.cwd = dir.path();
  limited.wrapper = {"/usr/bin/prlimit", "--fsize=4096", "--"};
  run = LaunchPlayer(limited);
  EXPECT_EQ(run.status, 10);
  EXPECT_NE(run.output.find("(the file size limit was reached, not the disk's free space: see ulimit -f)"),
            std::string::npos)
      << run.output;

  run = RunPlayerProgram({dir.File("hello.zvb")});
  EXPECT_EQ(run.status, 10);
  EXPECT_NE(run.errors.find("hello.zvb is no Zorvane applet! (a compiled script: zvc -a or zvpack makes an applet of it)"),
            std::string::npos)
      << run.errors;
}

}  // namespace
