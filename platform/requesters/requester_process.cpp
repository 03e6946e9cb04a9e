// Requesters shown by programs of their own.
#include "platform/requesters/requester_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/owned_descriptor.h"

extern char** environ;

enum { ZV_REQUESTER_OUTPUT_LIMIT = 1 << 20 };

bool StartRequesterProcess(const std::string& program, std::vector<std::string>& args, const std::string& input,
                           zvPendingRequest* pending) {
  pending->fd = -1;
  pending->pid = -1;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2], inputFds[2] = {-1, -1};
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  zvOwnedDescriptor output(pipeFds[0]), childOutput(pipeFds[1]);
  // The input goes through a socket, whose send cannot raise SIGPIPE.
  if (!input.empty() && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputFds) != 0) return false;
  zvOwnedDescriptor childInput(inputFds[0]), feed(inputFds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFds[0] >= 0) {
    posix_spawn_file_actions_adddup2(&actions, inputFds[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child starts with the default signal handling, whatever the player
  // ignores, and nothing held (the player's start holds its signals, and a
  // thread that starts a child may have been started then), in a process
  // group of its own: a break typed at the terminal reaches the player,
  // which closes the requester.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid;
  int rc = program.empty() ? ENOENT : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  childOutput.reset();
  childInput.reset();
  if (rc != 0) return false;
  if (feed.get() >= 0) {
    // The program reads its input while it starts; a broken pipe only means it ended.
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = send(feed.get(), input.data() + done, input.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    feed.reset();
  }
  pending->pid = pid;
  pending->fd = output.release();
  return true;
}

bool PollRequesterProcess(zvPendingRequest* pending, int waitMs, int* status) {
  while (pending->fd >= 0) {
    pollfd p{pending->fd, POLLIN, 0};
    int ready = poll(&p, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[4096];
    ssize_t n = read(pending->fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      if (pending->output.size() < ZV_REQUESTER_OUTPUT_LIMIT) pending->output.append(buffer, size_t(n));
      continue;
    }
    close(pending->fd);
    pending->fd = -1;
  }
  *status = 0;
  pid_t got;
  while ((got = waitpid(pending->pid, status, 0)) < 0 && errno == EINTR) {
  }
  pending->pid = -1;
  if (got < 0) *status = 0xFF00;  // lost: as if it could not be shown
  return true;
}

void EndRequesterProcess(zvPendingRequest* pending) {
  if (pending->pid > 0) {
    // The group: a toolkit may show its window from a child of its own.
    kill(-pending->pid, SIGTERM);
    while (waitpid(pending->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pending->pid = -1;
  }
  if (pending->fd >= 0) close(pending->fd);
  pending->fd = -1;
}
