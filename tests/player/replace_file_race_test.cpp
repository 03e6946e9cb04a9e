// The player, running as root, replaces files in a folder that an
// unprivileged user owns. That user watches the folder and, the moment a
// replacement file appears, moves it away and puts a symbolic link to a
// root-owned file elsewhere in its place. The player must never write
// through that link, and a write whose replacement was taken must report
// failure rather than leave the link as the target.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/player/support/player_run.h"

namespace {

const uid_t kNobody = 65534;
const gid_t kNogroup = 65534;

// The watcher, in a child that has become nobody: swaps every replacement
// file that appears in folder for a link to victim until stop is closed;
// then writes the number of swaps to report.
[[noreturn]] void SwapReplacementFiles(const std::string& folder, const std::string& victim, int stop, int report) {
  if (setgroups(0, nullptr) != 0 || setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0)
    _exit(2);
  int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) _exit(3);
  int swaps = 0, moved = 0;
  alignas(inotify_event) char buffer[8192];
  // Bounded in time, should the test end without telling it to stop.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p[2] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(p, 2, 1000) <= 0) continue;
    if (p[1].revents != 0) break;
    ssize_t n = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      if (e->len == 0 || std::strncmp(e->name, ".zvcopy-", 8) != 0) continue;
      std::string name = folder + "/" + e->name;
      struct stat st;
      if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // gone, or a link of ours
      std::string away = folder + "/moved-" + std::to_string(moved++);
      if (rename(name.c_str(), away.c_str()) == 0 && symlink(victim.c_str(), name.c_str()) == 0) swaps++;
    }
  }
  ssize_t ignored = write(report, &swaps, sizeof swaps);
  (void)ignored;
  _exit(0);
}

TEST(ReplaceFileRace, AReplacementSwappedForALinkIsNeverWrittenThroughNorReportedAsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play the writer against another user";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string folder = dir.File("shared");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNogroup), 0);
  const std::string victim = dir.Write("victim.txt", {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'});
  chmod(victim.c_str(), 0644);
  dir.Write("source.bin", std::vector<uint8_t>(1 << 20, 's'));

  int stop[2], report[2];
  ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  pid_t watcher = fork();
  ASSERT_GE(watcher, 0);
  if (watcher == 0) {
    close(stop[1]);
    close(report[0]);
    SwapReplacementFiles(folder, victim, stop[0], report[1]);
  }
  close(stop[0]);
  close(report[1]);

  // Each writer that replaces files, many times over: the PNG and BMP
  // writers and CopyFile. Failures are counted, not fatal.
  const int rounds = 30;
  const std::string script =
      "ExitOnError(0)\n"
      "CreateBrush(1, 400, 300)\n"
      "local failed = 0\n"
      "for i = 1, " + std::to_string(rounds) + " do\n"
      "  SaveBrush(1, \"shared/out.png\", 0, #IMGFMT_PNG)\n"
      "  if GetLastError() ~= 0 then failed = failed + 1 end\n"
      "  SaveBrush(1, \"shared/out.bmp\")\n"
      "  if GetLastError() ~= 0 then failed = failed + 1 end\n"
      "  CopyFile(\"source.bin\", \"shared\")\n"
      "  if GetLastError() ~= 0 then failed = failed + 1 end\n"
      "end\n"
      "DebugPrint(failed)\n";
  WriteFileBytes(dir.File("race.zva"), SimpleApplet(script, "race.zvs"));
  PlayerLaunch launch;
  launch.args = {dir.File("race.zva"), "-DEBUGDEVICE", "1"};
  launch.cwd = dir.path();
  PlayerRun run = LaunchPlayer(launch);

  close(stop[1]);
  int swaps = -1;
  ASSERT_EQ(read(report[0], &swaps, sizeof swaps), ssize_t(sizeof swaps));
  close(report[0]);
  int status = 0;
  waitpid(watcher, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the watcher could not start";

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ReadFileText(victim), "precious");
  struct stat st;
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // Every swap took a replacement away before its rename or made the rename
  // move the link: each is a failed write.
  ASSERT_GT(swaps, 0) << "the watcher never caught a replacement file";
  int failed = -1;
  std::istringstream(run.output) >> failed;
  EXPECT_GE(failed, swaps) << run.output;
  std::printf("%d swaps, %d writes failed of %d\n", swaps, failed, 3 * rounds);
  EXPECT_LE(failed, 3 * rounds);
}

}  // namespace
