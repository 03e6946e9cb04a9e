// The real player program where the host refuses: out of file descriptors,
// run as an ordinary user on files that shut their owner out, and with the
// script's memory budget spent. A failure is reported as the command's
// error, never as an answer, and the files on disk are as the script left
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/files/protection.h"
#include "tests/player/support/player_run.h"

namespace {

PlayerRun RunIn(const TempDir& dir, const std::string& source, const std::string& name,
                const std::vector<std::string>& wrapper, const std::vector<std::string>& env = {}) {
  WriteFileBytes(dir.File(name + ".zva"), SimpleApplet(source, name));
  PlayerLaunch launch;
  launch.args = {dir.File(name + ".zva"), "-DEBUGDEVICE", "1"};
  launch.cwd = dir.path();
  launch.wrapper = wrapper;
  launch.env = env;
  return LaunchPlayer(launch);
}

// With every descriptor in use, Exists, FileSize and DeleteFile cannot
// look at the file: each fails with its error instead of answering "absent",
// "4294967295" or "deleted", and the file stays.
TEST(HostFailures, OutOfDescriptorsGivesErrorsNotAnswers) {
  TempDir dir;
  dir.Write("data.txt", {'k', 'e', 'e', 'p'});
  const char* source =
      "ExitOnError(false)\n"
      "local n = 0\n"
      "while n < 5000 do\n"
      "  OpenFile(n + 10, \"data.txt\")\n"
      "  if GetLastError() ~= 0 then break end\n"
      "  n = n + 1\n"
      "end\n"
      "local e = Exists(\"data.txt\")\n"
      "local existsError = GetLastError()\n"
      "local s = FileSize(\"data.txt\")\n"
      "local sizeError = GetLastError()\n"
      "DeleteFile(\"data.txt\")\n"
      "local deleteError = GetLastError()\n"
      "for i = 10, n + 9 do CloseFile(i) end\n"
      "ExitOnError(true)\n"
      "OpenFile(1, \"result.txt\", #MODE_WRITE)\n"
      "WriteLine(1, n .. \" \" .. existsError .. \" \" .. sizeError .. \" \" .. deleteError)\n"
      "WriteLine(1, Exists(\"data.txt\") .. \" \" .. FileSize(\"data.txt\") .. \" \" .. Exists(\"none.txt\"))\n"
      "CloseFile(1)\n";
  PlayerRun run = RunIn(dir, source, "fds.zvs", {"/usr/bin/prlimit", "--nofile=64", "--"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  std::istringstream result(ReadFileText(dir.File("result.txt")));
  int opened = 0;
  std::string existsError, sizeError, deleteError, afterwards;
  result >> opened >> existsError >> sizeError >> deleteError;
  std::getline(result >> std::ws, afterwards);
  EXPECT_GT(opened, 0);
  EXPECT_EQ(existsError, "1285");
  EXPECT_EQ(sizeError, "1285");
  EXPECT_EQ(deleteError, "1142");
  EXPECT_EQ(afterwards, "1 4 0");
  EXPECT_EQ(ReadFileText(dir.File("data.txt")), "keep");
}

// The attribute flags read back as they were set, and a delete-protected
// file stays, whether the player runs as root or as an ordinary user who
// owns the file (the test drops to nobody when it runs as root). After
// every flags value the file can be given the normal flags again.
TEST(HostFailures, AnOwnerWithoutPrivilegesKeepsAndChangesProtection) {
  const int32_t flagsCases[] = {0,
                                FILEATTR_READ_USR,
                                FILEATTR_WRITE_USR,
                                FILEATTR_READ_USR | FILEATTR_WRITE_USR,
                                FILEATTR_READ_USR | FILEATTR_WRITE_USR | FILEATTR_EXECUTE_USR,
                                FILEATTR_READ_USR | FILEATTR_DELETE_USR | FILEATTR_ARCHIVE | FILEATTR_PURE,
                                FILEATTR_NORMAL};
  for (int32_t flags : flagsCases) {
    TempDir dir;
    std::string source =
        "OpenFile(1, \"p.txt\", #MODE_WRITE)\n"
        "WriteLine(1, \"keep\")\n"
        "CloseFile(1)\n"
        "SetFileAttributes(\"p.txt\", {flags = " + std::to_string(flags) + ", comment = \"set\"})\n"
        "local a = GetFileAttributes(\"p.txt\")\n"
        "SetFileAttributes(\"p.txt\", {flags = #FILEATTR_NORMAL, comment = \"\"})\n"
        "local b = GetFileAttributes(\"p.txt\")\n"
        "SetFileAttributes(\"p.txt\", {flags = " + std::to_string(flags) + "})\n"
        "DeleteFile(\"p.txt\")\n"
        "local kept = Exists(\"p.txt\")\n"
        "OpenFile(2, \"result.txt\", #MODE_WRITE)\n"
        "WriteLine(2, a.flags .. \" \" .. a.comment .. \" \" .. kept .. \" \" .. b.flags .. \" [\" .. b.comment .. \"]\")\n"
        "CloseFile(2)\n";
    WriteFileBytes(dir.File("prot.zva"), SimpleApplet(source, "prot.zvs"));
    GiveToUnprivilegedUser(dir.path());
    PlayerLaunch launch;
    launch.args = {dir.File("prot.zva"), "-DEBUGDEVICE", "1"};
    launch.cwd = dir.path();
    launch.wrapper = UnprivilegedWrapper();
    PlayerRun run = LaunchPlayer(launch);
    EXPECT_EQ(run.status, 0) << flags;
    EXPECT_EQ(run.output, "") << flags;
    int32_t readBack = ProtectionToFlags(FlagsToProtection(flags));
    bool deletable = (readBack & FILEATTR_DELETE_USR) != 0;
    int32_t normal = ProtectionToFlags(0);
    std::string expected = std::to_string(readBack) + " set " + (deletable ? "0" : "1") + " " +
                           std::to_string(normal) + " []\n";
    EXPECT_EQ(ReadFileText(dir.File("result.txt")), expected) << flags;
    EXPECT_EQ(std::filesystem::exists(dir.File("p.txt")), !deletable) << flags;
    if (!deletable) { EXPECT_EQ(ReadFileText(dir.File("p.txt")), "keep\n") << flags; }
  }
}

// A script that grows without end meets the memory budget: the report
// names the line that asked for the memory, and the player ends cleanly.
TEST(HostFailures, TheMemoryBudgetEndsARunawayScriptAtItsLine) {
  struct BudgetCase {
    const char* what;
    const char* source;
    const char* report;
  };
  const BudgetCase cases[] = {
      {"string",
       "local s = \"x\"\n"
       "while 1 do\n"
       "  s = s .. s\n"
       "end\n",
       "@_zverror3:grow.zvs*Out of memory!\n"},
      {"table chain",
       "local t = {}\n"
       "local n = 0\n"
       "while 1 do\n"
       "  t = {t, n, n, n}\n"
       "  n = n + 1\n"
       "end\n",
       "@_zverror4:grow.zvs*Out of memory!\n"},
      {"closure chain",
       "local f = function() return 1 end\n"
       "while 1 do\n"
       "  local g = f\n"
       "  f = function() return g end\n"
       "end\n",
       "@_zverror4:grow.zvs*Out of memory!\n"},
      {"result of a command",
       "local s = PadNum(1, 1000000)\n"
       "local r = ReplaceStr(s, \"0\", PadNum(1, 100))\n",
       "@_zverror2:grow.zvs*Out of memory!\n"},
      {"padding",
       "local s = PadNum(1, 500000000)\n",
       "@_zverror1:grow.zvs*Out of memory!\n"},
  };
  for (const BudgetCase& c : cases) {
    TempDir dir;
    PlayerRun run = RunIn(dir, c.source, "grow.zvs", {}, {"ZV_MEMORY_BUDGET=32"});
    EXPECT_EQ(run.status, 10) << c.what;
    // The report says that the budget, not the machine, refused.
    std::string report = c.report;
    report.insert(report.size() - 1, " (the script's memory budget of 32 MiB was reached; ZV_MEMORY_BUDGET sets it)");
    EXPECT_EQ(run.output, report) << c.what;
    EXPECT_EQ(run.errors, "") << c.what;
  }
}

}  // namespace
