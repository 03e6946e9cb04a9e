// One thread for all asynchronous children: it polls a wake-up descriptor
// and one process descriptor (pidfd) for each child, and reaps a child when
// its descriptor says it has ended. A child whose descriptor cannot be had
// (a kernel without them) is looked at every ZV_CHILD_LOOK_MS instead.
#include "platform/files/child_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/system/host_threads.h"

enum { ZV_CHILD_LOOK_MS = 100 };

struct zvChildReaper {
  zvHostThread* thread = nullptr;
  int wake = -1;  // an eventfd: a new child, or the end
  std::mutex lock;
  std::vector<pid_t> added;  // children the thread has not taken yet
  bool ending = false;
};

struct zvWatchedChild {
  pid_t pid;
  int descriptor;  // its pidfd, or -1
};

// Children of a time when no thread could be started, reaped by a later call.
static std::vector<zvWatchedChild> Unwatched;

static std::mutex ReaperLock;
static zvChildReaper* Reaper = nullptr;

static int OpenProcessDescriptor(pid_t pid) {
#if defined(SYS_pidfd_open)
  return int(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Reaps the ended children of the list and drops them from it.
static void ReapEnded(std::vector<zvWatchedChild>* children) {
  for (size_t i = 0; i < children->size();) {
    zvWatchedChild& c = (*children)[i];
    pid_t done = waitpid(c.pid, nullptr, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) {
      i++;
      continue;
    }
    if (c.descriptor >= 0) close(c.descriptor);
    c = children->back();
    children->pop_back();
  }
}

static void ReaperMain(void* data) {
  zvChildReaper* r = static_cast<zvChildReaper*>(data);
  std::vector<zvWatchedChild> children;
  std::vector<pollfd> watched;
  for (;;) {
    bool ending;
    {
      std::lock_guard<std::mutex> hold(r->lock);
      for (pid_t pid : r->added) children.push_back({pid, OpenProcessDescriptor(pid)});
      r->added.clear();
      ending = r->ending;
    }
    ReapEnded(&children);
    if (ending) break;
    watched.assign(1, pollfd{r->wake, POLLIN, 0});
    int timeout = -1;
    for (const zvWatchedChild& c : children) {
      if (c.descriptor >= 0)
        watched.push_back(pollfd{c.descriptor, POLLIN, 0});
      else
        timeout = ZV_CHILD_LOOK_MS;
    }
    if (poll(watched.data(), watched.size(), timeout) > 0 && (watched[0].revents & POLLIN)) {
      uint64_t count;
      if (read(r->wake, &count, sizeof count) < 0) {
        // nothing to take: the next round looks again
      }
    }
  }
  for (const zvWatchedChild& c : children)
    if (c.descriptor >= 0) close(c.descriptor);
}

// The reaper, started when there is none; null when it cannot be.
static zvChildReaper* StartReaper() {
  if (Reaper != nullptr) return Reaper;
  zvChildReaper* r = new (std::nothrow) zvChildReaper;
  if (r == nullptr) return nullptr;
  r->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (r->wake < 0 || StartHostThread(&r->thread, ReaperMain, r) != 0) {
    if (r->wake >= 0) close(r->wake);
    delete r;
    return nullptr;
  }
  Reaper = r;
  return r;
}

static void Wake(zvChildReaper* r) {
  uint64_t one = 1;
  while (write(r->wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void ReapChildLater(pid_t pid) {
  std::lock_guard<std::mutex> hold(ReaperLock);
  ReapEnded(&Unwatched);
  zvChildReaper* r = StartReaper();
  if (r == nullptr) {
    try {
      Unwatched.push_back({pid, -1});
    } catch (const std::bad_alloc&) {
      // left to the system once the player has ended
    }
    return;
  }
  {
    std::lock_guard<std::mutex> taken(r->lock);
    try {
      r->added.push_back(pid);
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  Wake(r);
}

void CloseChildReaper() {
  std::lock_guard<std::mutex> hold(ReaperLock);
  ReapEnded(&Unwatched);
  zvChildReaper* r = Reaper;
  if (r == nullptr) return;
  {
    std::lock_guard<std::mutex> taken(r->lock);
    r->ending = true;
  }
  Wake(r);
  JoinHostThread(r->thread);
  close(r->wake);
  delete r;
  Reaper = nullptr;
}
