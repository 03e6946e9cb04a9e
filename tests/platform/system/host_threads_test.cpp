// Host threads: a task's thread waits for the next task and is reused; the
// system's close ends every waiting thread.
#include "platform/system/host_threads.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <semaphore>
#include <string>

#include <gtest/gtest.h>

namespace {

// The process's host threads: those named as the player names them (a
// sanitizer's or a library's own threads are not counted).
int ProcessThreads() {
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == ZV_HOST_THREAD_NAME) n++;
  }
  closedir(d);
  return n;
}

struct Task {
  std::atomic<long> tid{0};
  std::atomic<int> runs{0};
  std::binary_semaphore release{0};  // a task started with wait set holds until released
  bool wait = false;
};

void TaskMain(void* data) {
  Task* t = static_cast<Task*>(data);
  t->tid = syscall(SYS_gettid);
  t->runs++;
  if (t->wait) t->release.acquire();
}

TEST(HostThreads, ATaskRunsOnTheThreadTheLastOneLeft) {
  int before = ProcessThreads();
  ASSERT_GE(before, 0);
  Task first, second;
  zvHostThread* thread = nullptr;
  ASSERT_EQ(StartHostThread(&thread, TaskMain, &first), 0);
  JoinHostThread(thread);
  EXPECT_EQ(first.runs, 1);
  EXPECT_NE(first.tid, syscall(SYS_gettid));
  EXPECT_EQ(ProcessThreads(), before + 1) << "the thread waits for the next task";
  ASSERT_EQ(StartHostThread(&thread, TaskMain, &second), 0);
  JoinHostThread(thread);
  EXPECT_EQ(second.runs, 1);
  EXPECT_EQ(second.tid, first.tid);
  EXPECT_EQ(first.runs, 1) << "a task runs once";
  EXPECT_EQ(ProcessThreads(), before + 1);
  CloseHostThreads();
  EXPECT_EQ(ProcessThreads(), before);
}

TEST(HostThreads, TasksAtOnceRunOnThreadsOfTheirOwnAndCloseEndsThemAll) {
  int before = ProcessThreads();
  Task a, b;
  a.wait = b.wait = true;
  zvHostThread* ta = nullptr;
  zvHostThread* tb = nullptr;
  ASSERT_EQ(StartHostThread(&ta, TaskMain, &a), 0);
  ASSERT_EQ(StartHostThread(&tb, TaskMain, &b), 0);
  while (a.runs == 0 || b.runs == 0) sched_yield();
  EXPECT_NE(a.tid, b.tid);
  EXPECT_EQ(ProcessThreads(), before + 2);
  // Closing leaves the threads of running tasks alone.
  CloseHostThreads();
  EXPECT_EQ(ProcessThreads(), before + 2);
  a.release.release();
  b.release.release();
  JoinHostThread(ta);
  JoinHostThread(tb);
  EXPECT_EQ(ProcessThreads(), before + 2);
  CloseHostThreads();
  EXPECT_EQ(ProcessThreads(), before);
}

}  // namespace
