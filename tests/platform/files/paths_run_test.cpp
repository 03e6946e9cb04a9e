// Starting programs: the command line, synchronous runs that wait, and
// asynchronous runs whose children are reaped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/files/assigns.h"
#include "platform/files/child_reaper.h"
#include "platform/files/run_command.h"
#include "platform/system/host_threads.h"
#include "player/support/temp_dir.h"
#include "tests/player/support/x_display.h"

namespace {

std::string Line(const char* program, const char* arguments) {
  char* line = BuildCommandLine(program, arguments);
  std::string s = line != nullptr ? line : "<none>";
  std::free(line);
  return s;
}

TEST(PathsRun, CommandLines) {
  EXPECT_EQ(Line("echo", "a b"), "'echo' a b");
  EXPECT_EQ(Line("echo", nullptr), "'echo'");  // no trailing blank
  EXPECT_EQ(Line("my prog", ""), "'my prog' ");
  EXPECT_EQ(Line("it's", nullptr), "'it'\\''s'");
  EXPECT_EQ(Line("", "script"), "'' script");
  SetUserAssigns("TOOLS=/opt/tools");
  EXPECT_EQ(Line("TOOLS:convert", "-x"), "'/opt/tools/convert' -x");
  SetUserAssigns("");
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(PathsRun, ASynchronousRunHasEndedWhenItReturns) {
  TempDir dir;
  std::string out = dir.File("out");
  RunCommandLine("sh", ("-c 'sleep 0.2; echo done > " + out + "'").c_str(), false);
  EXPECT_EQ(dir.Read("out"), (std::vector<uint8_t>{'d', 'o', 'n', 'e', '\n'}));
}

TEST(PathsRun, AProgramWithQuotesInItsNameRuns) {
  TempDir dir;
  std::string program = dir.Write("it's here", {});
  chmod(program.c_str(), 0755);
  dir.Write("it's here", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n', 't', 'o', 'u', 'c', 'h', ' ', '"',
                          '$', '1', '"', '\n'});
  RunCommandLine(program.c_str(), dir.File("touched").c_str(), false);
  EXPECT_TRUE(Exists(dir.File("touched")));
}

TEST(PathsRun, TheChildOfAnAsynchronousRunIsReaped) {
  TempDir dir;
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The child waits for a line from the fifo, so it cannot end before we look.
  pid_t pid = SpawnCommandLine("sh", ("-c 'read line < " + fifo + "'").c_str(), true);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(kill(pid, 0), 0);
  EXPECT_EQ(getpgid(pid), pid);  // a process group of its own
  FILE* f = std::fopen(fifo.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("go\n", f);
  std::fclose(f);
  // Once reaped the process id is gone; a zombie would still answer.
  EXPECT_TRUE(WaitUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; }, 120))
      << "step: the child's process id going with its reaping";
}

// The threads of this process.
int ThreadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) n++;
  return n;
}

TEST(PathsRun, TheReaperIsJoinedByItsCloseWhileAChildRunsOn) {
  TempDir dir;
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CloseChildReaper();
  CloseHostThreads();
  // A sanitizer's own thread, which starts with the first other thread, is
  // there before the count.
  std::thread([] {}).join();
  const int before = ThreadCount();
  pid_t pid = SpawnCommandLine("sh", ("-c 'read line < " + fifo + "'").c_str(), true);
  ASSERT_GT(pid, 0);
  CloseChildReaper();
  CloseHostThreads();
  EXPECT_EQ(ThreadCount(), before) << "a thread still waits for the child";
  // The child runs on, and is the test's to reap.
  EXPECT_EQ(kill(pid, 0), 0);
  FILE* f = std::fopen(fifo.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("go\n", f);
  std::fclose(f);
  EXPECT_EQ(waitpid(pid, nullptr, 0), pid);
}

}  // namespace
