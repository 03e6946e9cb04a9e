// A file that CopyFile replaces reaches the disk before its new name does:
// the real player is traced, and the copy's own file must be flushed
// before the rename that puts it in place, and the directory after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/player/support/player_run.h"

namespace {

TEST(ReplaceDurability, TheCopyIsFlushedBeforeTheRenameAndTheDirectoryAfter) {
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  std::filesystem::create_directory(dir.File("dest"));
  dir.Write("source.bin", std::vector<uint8_t>(50000, 's'));
  dir.Write("dest/source.bin", {'o', 'l', 'd'});
  WriteFileBytes(dir.File("copy.zva"), SimpleApplet("CopyFile(\"source.bin\", \"dest\")\n", "copy.zvs"));
  std::string trace = dir.File("trace.txt");
  PlayerLaunch launch;
  launch.args = {dir.File("copy.zva"), "-DEBUGDEVICE", "1"};
  launch.cwd = dir.path();
  launch.env = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak check cannot run under a tracer
  launch.wrapper = {"/usr/bin/strace", "-f", "-y", "-qq", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                    "-o", trace, "--"};
  PlayerRun run = LaunchPlayer(launch);
  std::string log = ReadFileText(trace);
  if (run.status != 0 && log.empty()) GTEST_SKIP() << "cannot trace here: " << run.errors;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ReadFileText(dir.File("dest/source.bin")), std::string(50000, 's'));

  // The order of the calls that matter, one line each.
  std::string dest = std::filesystem::canonical(dir.File("dest")).string();
  int copyFlushed = -1, renamed = -1, directoryFlushed = -1;
  std::istringstream lines(log);
  std::string line;
  for (int n = 0; std::getline(lines, line); n++) {
    bool flush = line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos;
    if (flush && line.find(dest + "/.zvcopy-") != std::string::npos && copyFlushed < 0) copyFlushed = n;
    if (line.find("rename") != std::string::npos && line.find(".zvcopy-") != std::string::npos) renamed = n;
    if (flush && line.find("<" + dest + ">") != std::string::npos && renamed >= 0) directoryFlushed = n;
  }
  EXPECT_GE(copyFlushed, 0) << log;
  EXPECT_GT(renamed, copyFlushed) << log;
  EXPECT_GT(directoryFlushed, renamed) << log;
}

}  // namespace
