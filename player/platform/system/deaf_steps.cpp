// The grace a break gives a step that cannot hear it.
#include "player/platform/system/deaf_steps.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "player/platform/system/exit_status.h"
#include "player/platform/system/signals.h"

// openSteps counts the deaf steps open now; graceRunning is 1 while a grace alarm is armed.
static std::atomic<int> openSteps{0};
static std::atomic<int> graceRunning{0};
static std::atomic<void (*)()> forcedEndWork{nullptr};

// Runs as the SIGALRM handler. If every step has ended by then, it only clears the flag. Otherwise
// it reports through write, runs the forced-end work and exits at once.
static void OnGraceOver(int) {
  if (openSteps.load() == 0) {
    graceRunning.store(0);
    return;
  }
  static const char line[] = "ZorvanePlayer: the start did not end after a break; ending at once\n";
  ssize_t n = write(STDERR_FILENO, line, sizeof line - 1);
  (void)n;
  if (void (*work)() = forcedEndWork.load()) work();
  _exit(ZV_EXIT_FAILED);
}

void NoteBreakInDeafStep() {
  // The exchange arms the alarm only once per grace, and only while a step is open.
  if (openSteps.load() == 0 || graceRunning.exchange(1) != 0) return;
  // errno is saved so the caller sees it unchanged after sigaction and alarm.
  int saved = errno;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnGraceOver;
  sigaction(SIGALRM, &action, nullptr);
  alarm(ZV_DEAF_STEP_GRACE);
  errno = saved;
}

void BeginDeafStep() {
  openSteps.fetch_add(1);
  // A break that arrived before the step began starts the grace at once.
  if (BreakPending() || QuitRequestArrived()) NoteBreakInDeafStep();
}

void EndDeafStep() {
  // fetch_sub returns the old value, so 1 means the last step just ended; any grace alarm still
  // armed is then cancelled.
  if (openSteps.fetch_sub(1) == 1 && graceRunning.exchange(0) != 0) alarm(0);
}

void SetForcedEndWork(void (*work)()) { forcedEndWork.store(work); }
