// Starting programs with posix_spawn through the shell; the children of
// asynchronous runs are handed to the child reaper, so none is left behind
// as a zombie.
#include "platform/files/run_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/files/assigns.h"
#include "platform/files/child_reaper.h"
#include "platform/system/signals.h"

extern char** environ;

enum { ZV_CHILD_POLL_MS = 20 };

// Waits for a child in the foreground. Each break while it runs is handed
// on to the child's process group as the signal that brought it, as a
// terminal hands Ctrl-C to the whole foreground job, and the wait goes on
// until the child has ended. (A break that comes while the child is still
// starting its own programs may reach only the child; the next one reaches
// them all.) The wait sleeps on the main task's wake-up in short slices,
// so that a break that comes between two looks is not missed.
static void WaitForeground(pid_t pid) {
  bool passedOn = false;
  uint32_t passedCount = 0;
  for (;;) {
    pid_t done = waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    uint32_t count = BreakSignalCount();
    if (BreakPending() && (!passedOn || count != passedCount)) {
      kill(-pid, BreakSignalNumber());
      passedOn = true;
      passedCount = count;
    }
    SleepForSignals(passedOn ? 0u : uint32_t(SIGBREAKF_CTRL_C), ZV_NO_DEADLINE, ZV_CHILD_POLL_MS);
  }
}

char* BuildCommandLine(const char* program, const char* arguments) {
  // An empty program name stays empty: it must not become the current
  // directory's "." that the shell would take for its source command.
  char host[ZV_HOST_PATH_SIZE] = "";
  if (program[0] != '\0' && !ResolveAssignPath(program, host, sizeof host)) return nullptr;
  // The program in single quotes, each quote of its own as '\''.
  size_t length = 2;
  for (const char* p = host; *p != '\0'; p++) length += *p == '\'' ? 4 : 1;
  if (arguments != nullptr) length += 1 + std::strlen(arguments);
  char* line = static_cast<char*>(std::malloc(length + 1));
  if (line == nullptr) return nullptr;
  char* out = line;
  *out++ = '\'';
  for (const char* p = host; *p != '\0'; p++) {
    if (*p == '\'') {
      std::memcpy(out, "'\\''", 4);
      out += 4;
    } else {
      *out++ = *p;
    }
  }
  *out++ = '\'';
  if (arguments != nullptr) {
    *out++ = ' ';
    size_t n = std::strlen(arguments);
    std::memcpy(out, arguments, n);
    out += n;
  }
  *out = '\0';
  return line;
}

pid_t SpawnCommandLine(const char* program, const char* arguments, bool asynchronous) {
  char* line = BuildCommandLine(program, arguments);
  if (line == nullptr) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
  // Every child gets a process group of its own: one started in the
  // foreground is then reached by a break as a whole (the shell and what
  // it runs).
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP;
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, flags);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  char shell[] = "/bin/sh", option[] = "-c";
  char* argv[] = {shell, option, line, nullptr};
  pid_t pid;
  int failed = posix_spawn(&pid, shell, &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  std::free(line);
  if (failed != 0) return -1;
  if (asynchronous) {
    ReapChildLater(pid);
  } else {
    WaitForeground(pid);
  }
  return pid;
}

void RunCommandLine(const char* program, const char* arguments, bool asynchronous) {
  SpawnCommandLine(program, arguments, asynchronous);
}
