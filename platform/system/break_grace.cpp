// The grace a break gives the run: one alarm of the process.
#include "platform/system/break_grace.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "platform/system/exit_status.h"
#include "platform/system/signals.h"

// Closed: nothing is watched; watching: a signal starts the grace; paused:
// the shutdown writes out the script's files.
enum { ZV_GRACE_CLOSED = 0, ZV_GRACE_WATCHING = 1, ZV_GRACE_PAUSED = 2 };

static std::atomic<int> phase{ZV_GRACE_CLOSED};
// Ending signals noted and not yet done with (a quit handed to the script
// is done with).
static std::atomic<uint32_t> heard{0};
static std::atomic<int> graceRunning{0};
static std::atomic<void (*)()> forcedEndWork{nullptr};
static struct sigaction previousAlarm;

static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handlers need lock-free atomics");

static void OnGraceOver(int) {
  if (phase.load() != ZV_GRACE_WATCHING) {
    graceRunning.store(0);
    return;
  }
  static const char line[] = "ZorvanePlayer: the run did not end after a break; ending at once\n";
  ssize_t n = write(STDERR_FILENO, line, sizeof line - 1);
  (void)n;
  if (void (*work)() = forcedEndWork.load()) work();
  _exit(ZV_EXIT_FAILED);
}

// Starts the grace afresh (async-signal-safe).
static void StartGrace() {
  if (phase.load() != ZV_GRACE_WATCHING) return;
  graceRunning.store(1);
  alarm(ZV_BREAK_GRACE);
}

static void StopGrace() {
  if (phase.load() == ZV_GRACE_CLOSED) return;
  alarm(0);
  graceRunning.store(0);
}

void OpenBreakGrace() {
  if (phase.load() != ZV_GRACE_CLOSED) return;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnGraceOver;
  sigaction(SIGALRM, &action, &previousAlarm);
  heard.store(0);
  graceRunning.store(0);
  phase.store(ZV_GRACE_WATCHING);
}

void CloseBreakGrace() {
  StopGrace();
  if (phase.exchange(ZV_GRACE_CLOSED) == ZV_GRACE_CLOSED) return;
  sigaction(SIGALRM, &previousAlarm, nullptr);
}

void NoteEndingSignal() {
  int saved = errno;
  heard.fetch_add(1);
  if (graceRunning.load() == 0) StartGrace();
  errno = saved;
}

void NoteQuitHandedToScript() {
  if (BreakPending()) return;
  uint32_t seen = heard.load();
  StopGrace();
  // A signal that came meanwhile, or a break, still asks for the end.
  if (!heard.compare_exchange_strong(seen, 0) || BreakPending()) StartGrace();
}

void PauseBreakGrace() {
  if (phase.load() != ZV_GRACE_WATCHING) return;
  phase.store(ZV_GRACE_PAUSED);
  StopGrace();
}

void ResumeBreakGrace() {
  if (phase.load() != ZV_GRACE_PAUSED) return;
  phase.store(ZV_GRACE_WATCHING);
  if (heard.load() != 0) StartGrace();
}

void SetForcedEndWork(void (*work)()) { forcedEndWork.store(work); }
