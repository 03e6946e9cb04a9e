// The main task's signals. Raising one sets its bit and writes to an
// eventfd; the sleeping main task waits on that eventfd with ppoll.
#include "platform/system/signals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "base/error_codes.h"
#include "platform/system/break_grace.h"
#include "platform/system/clock.h"
#include "platform/system/pump_pending.h"
#include "vm/state.h"

static std::atomic<uint32_t> pendingSignals{0};
static std::atomic<int> wakeFd{-1};
static uint32_t allocatedSignals = 0;
static std::atomic<int> breakSignal{0};
static std::atomic<uint32_t> breakCount{0};
// The main task (its thread id), whose blocked call a break must interrupt.
static std::atomic<pid_t> mainTask{0};
// The commodity's quit (SIGTERM): arrived until the pump takes it, pending
// until the script has taken the close request it became.
static std::atomic<int> quitArrived{0}, quitPending{0};
// Close requests the pump has taken (main task only).
static uint32_t closeRequests = 0;

// Descriptors of the main task whose readiness raises signals (the ARexx
// ports); only the main task adds, removes and polls them.
struct zvWatchedDescriptor {
  int fd = -1;
  short events = 0;
  uint32_t mask = 0;
};
enum { ZV_MAX_WATCHED = 80 };
static zvWatchedDescriptor Watched[ZV_MAX_WATCHED];

// The work the main task does when it falls due (SetDueWork), and the
// timer that interrupts a call of the main task that blocks once the work
// is due (BeginBlockingCall): it signals the main task alone.
static std::atomic<int64_t (*)()> DueWorkTime{nullptr};
static void (*DueWork)() = nullptr;
static timer_t dueWorkTimer;
static bool dueWorkTimerMade = false, dueWorkTimerArmed = false;
// While the call blocks past the work's time, the timer comes again this
// often: a signal that came just before the call began interrupts nothing.
enum { ZV_DUE_WORK_REPEAT_NS = 1000000 };

// glibc before 2.35 names the thread of SIGEV_THREAD_ID only in the union.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

static void OnInterrupt(int number);
static void OnQuit(int number);
static void OnDueWork(int) {}

// The signals that end the script as a break does, the commodity's quit,
// and those the player ignores so that the failing write reports its error
// instead (a closed pipe, the file-size limit). Installed without
// SA_RESTART: a blocked open or read returns with EINTR, and the caller
// sees the pending break. A hang-up that the player was started to ignore
// (nohup) stays ignored, and so do a break and a quit key that it was
// started to ignore (a shell without job control starts a job put in the
// background so): a signal that came while the start held it is dropped
// then, as one that came before.
struct zvHostSignal {
  int number;
  void (*handler)(int);  // SIG_IGN: ignored
  bool keepsIgnore;
};
static const zvHostSignal HostSignals[] = {{SIGINT, OnInterrupt, true},   {SIGTERM, OnQuit, false},
                                           {SIGHUP, OnInterrupt, true},   {SIGQUIT, OnInterrupt, true},
                                           {SIGPIPE, SIG_IGN, false},     {SIGXFSZ, SIG_IGN, false},
                                           {ZV_DUE_WORK_SIGNAL, OnDueWork, false}};
enum { ZV_HOST_SIGNALS = sizeof HostSignals / sizeof HostSignals[0] };
static struct sigaction previousActions[ZV_HOST_SIGNALS];
static bool actionInstalled[ZV_HOST_SIGNALS];
// The signals OpenSignals found held, which CloseSignals holds again.
static bool heldAtOpen[ZV_HOST_SIGNALS];
// What the start holds until the handlers are in: the signals above whose
// handling the player sets, and the commodity's hide and show.
static const int HeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGUSR2};

static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the break handler needs lock-free atomics");

static void Wake() {
  int fd = wakeFd.load();
  if (fd < 0) return;
  uint64_t one = 1;
  ssize_t n = write(fd, &one, sizeof one);
  (void)n;  // a full counter already wakes the sleeper
}

static void DrainWake() {
  int fd = wakeFd.load();
  if (fd < 0) return;
  uint64_t count;
  ssize_t n = read(fd, &count, sizeof count);
  (void)n;
}

// A signal taken by another thread of the process interrupts no call of the
// main task: the main task is sent the due-work signal (installed without
// SA_RESTART), so that a call it blocks in (an open of a FIFO, a read)
// returns and sees what came.
static void InterruptMainTask() {
  pid_t task = mainTask.load();
  if (task != 0 && task != gettid()) syscall(SYS_tgkill, getpid(), task, ZV_DUE_WORK_SIGNAL);
}

static void OnInterrupt(int number) {
  int saved = errno;
  breakSignal.store(number);
  breakCount.fetch_add(1);
  SignalMainTask(SIGBREAKF_CTRL_C);
  NoteEndingSignal();
  InterruptMainTask();
  errno = saved;
}

// The first quit asks the pump for a close request; one that comes while
// that request is still pending is a break, so the player stays killable.
static void OnQuit(int number) {
  if (quitPending.exchange(1) != 0) {
    OnInterrupt(number);
    return;
  }
  int saved = errno;
  quitArrived.store(1);
  SignalMainTask(0);
  NoteEndingSignal();
  InterruptMainTask();
  errno = saved;
}

int OpenSignals() {
  CloseSignals();
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return ZV_ERR_MESSAGE_PORT;
  wakeFd.store(fd);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < ZV_HOST_SIGNALS; i++) {
    // An ignored signal that stays ignored is never handled, not even for
    // a moment: it may come to a thread that does not hold it.
    struct sigaction current {};
    actionInstalled[i] = false;
    if (HostSignals[i].keepsIgnore && sigaction(HostSignals[i].number, nullptr, &current) == 0 &&
        current.sa_handler == SIG_IGN)
      continue;
    action.sa_handler = HostSignals[i].handler;
    actionInstalled[i] = sigaction(HostSignals[i].number, &action, &previousActions[i]) == 0;
  }
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = ZV_DUE_WORK_SIGNAL;
  event.sigev_notify_thread_id = gettid();
  mainTask.store(gettid());
  dueWorkTimerMade = timer_create(CLOCK_MONOTONIC, &event, &dueWorkTimer) == 0;
  // The handlers are in: a signal that the start held is taken now.
  for (int i = 0; i < ZV_HOST_SIGNALS; i++) heldAtOpen[i] = ReleaseHostSignal(HostSignals[i].number) != 0;
  return 0;
}

void CloseSignals() {
  // Held again first: the rest of the end takes no signal half restored.
  for (int i = 0; i < ZV_HOST_SIGNALS; i++) {
    if (heldAtOpen[i]) HoldHostSignal(HostSignals[i].number);
    heldAtOpen[i] = false;
  }
  mainTask.store(0);
  if (dueWorkTimerMade) timer_delete(dueWorkTimer);
  dueWorkTimerMade = dueWorkTimerArmed = false;
  for (int i = 0; i < ZV_HOST_SIGNALS; i++) {
    if (actionInstalled[i]) sigaction(HostSignals[i].number, &previousActions[i], nullptr);
    actionInstalled[i] = false;
  }
  breakSignal.store(0);
  quitArrived.store(0);
  quitPending.store(0);
  int fd = wakeFd.exchange(-1);
  if (fd >= 0) close(fd);
  pendingSignals.store(0);
  allocatedSignals = 0;
  SetDueWork(nullptr, nullptr);
}

void HoldHostSignals(sigset_t* previous) {
  sigset_t held;
  sigemptyset(&held);
  for (int number : HeldSignals) sigaddset(&held, number);
  pthread_sigmask(SIG_BLOCK, &held, previous);
}

int ReleaseHostSignal(int number) {
  sigset_t one, before;
  sigemptyset(&one);
  sigaddset(&one, number);
  if (pthread_sigmask(SIG_UNBLOCK, &one, &before) != 0) return 0;
  return sigismember(&before, number) == 1;
}

void HoldHostSignal(int number) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, number);
  pthread_sigmask(SIG_BLOCK, &one, nullptr);
}

int AllocSignal(int wanted) {
  if (wanted >= 0) {
    if (wanted < 16 || wanted > 31 || (allocatedSignals & (1u << wanted)) != 0) return -1;
    allocatedSignals |= 1u << wanted;
    TakeSignals(1u << wanted);
    return wanted;
  }
  for (int n = 31; n >= 16; n--) {
    if ((allocatedSignals & (1u << n)) == 0) return AllocSignal(n);
  }
  return -1;
}

void FreeSignal(int n) {
  if (n < 16 || n > 31) return;
  allocatedSignals &= ~(1u << n);
  TakeSignals(1u << n);
}

void SignalMainTask(uint32_t mask) {
  pendingSignals.fetch_or(mask);
  MarkPumpPending();
  Wake();
}

uint32_t TakeSignals(uint32_t mask) { return pendingSignals.fetch_and(~mask) & mask; }

int QuitRequestArrived() { return quitArrived.load(); }

int TakeQuitRequest() { return quitArrived.exchange(0); }

void EndQuitRequest() {
  if (quitArrived.load() == 0) quitPending.store(0);
}

void NoteCloseRequest() { closeRequests++; }

uint32_t CloseRequestCount() { return closeRequests; }

int BreakPending() { return (pendingSignals.load() & SIGBREAKF_CTRL_C) != 0 || vmEngine.QuitFlag != 0; }

uint32_t BreakSignalCount() { return breakCount.load(); }

int BreakSignalNumber() {
  int number = breakSignal.load();
  return number != 0 ? number : SIGINT;
}

int TakeBreakSignal() {
  if ((pendingSignals.load() & SIGBREAKF_CTRL_C) == 0) return 0;
  if (TakeSignals(SIGBREAKF_CTRL_C) == 0) return 0;
  vmEngine.QuitFlag = 1;
  return 1;
}

void SetDueWork(int64_t (*when)(), void (*work)()) {
  DueWorkTime.store(nullptr);
  DueWork = work;
  DueWorkTime.store(work != nullptr ? when : nullptr);
}

// Does the due work; the time at which more falls due.
static int64_t DoDueWork() {
  int64_t (*when)() = DueWorkTime.load();
  if (when == nullptr) return ZV_NO_DEADLINE;
  int64_t due = when();
  if (due > ClockNowUs()) return due;
  DueWork();
  return when();
}

void RunDueWork() { DoDueWork(); }

void BeginBlockingCall() {
  int64_t due = DoDueWork();
  if (!dueWorkTimerMade || due == ZV_NO_DEADLINE || ClockIsVirtual()) return;
  itimerspec spec{{0, ZV_DUE_WORK_REPEAT_NS}, {time_t(due / 1000000), long(due % 1000000) * 1000}};
  dueWorkTimerArmed = timer_settime(dueWorkTimer, TIMER_ABSTIME, &spec, nullptr) == 0;
}

void EndBlockingCall() {
  if (!dueWorkTimerArmed) return;
  itimerspec off{};
  timer_settime(dueWorkTimer, 0, &off, nullptr);
  dueWorkTimerArmed = false;
}

void SleepForSignals(uint32_t mask, int64_t deadlineUs, int sliceMs) {
  // Work that falls due meanwhile ends the sleep (a virtual clock moves
  // only as far as the waits ask, so it is done once the clock is there).
  int64_t workDue = DoDueWork();
  if ((pendingSignals.load() & mask) != 0) return;
  if (deadlineUs != ZV_NO_DEADLINE && ClockIsVirtual()) {
    AdvanceVirtualClockTo(deadlineUs);
    DoDueWork();
    return;
  }
  if (workDue < deadlineUs && !ClockIsVirtual()) deadlineUs = workDue;
  int64_t now = ClockNowUs();
  int64_t waitUs = -1;
  if (deadlineUs != ZV_NO_DEADLINE) waitUs = deadlineUs > now ? deadlineUs - now : 0;
  if (sliceMs >= 0 && (waitUs < 0 || waitUs > int64_t(sliceMs) * 1000)) waitUs = int64_t(sliceMs) * 1000;
  int fd = wakeFd.load();
  if (fd < 0) {
    // No wake-up without the system layer: only the time can pass.
    if (waitUs < 0) return;
    timespec ts{time_t(waitUs / 1000000), long(waitUs % 1000000) * 1000};
    nanosleep(&ts, nullptr);
    return;
  }
  pollfd p[1 + ZV_MAX_WATCHED];
  p[0] = {fd, POLLIN, 0};
  int count = 1;
  for (int i = 0; i < ZV_MAX_WATCHED; i++)
    if (Watched[i].fd >= 0) p[count++] = {Watched[i].fd, short(Watched[i].events), 0};
  timespec ts{time_t(waitUs / 1000000), long(waitUs % 1000000) * 1000};
  ppoll(p, nfds_t(count), waitUs < 0 ? nullptr : &ts, nullptr);
  DrainWake();
  for (int i = 1; i < count; i++) {
    if (p[i].revents == 0) continue;
    for (int w = 0; w < ZV_MAX_WATCHED; w++)
      if (Watched[w].fd == p[i].fd) pendingSignals.fetch_or(Watched[w].mask);
  }
}

void SleepForDescriptor(int fd, int fallbackMs) {
  int wake = wakeFd.load();
  pollfd p[2];
  nfds_t count = 0;
  if (wake >= 0) p[count++] = {wake, POLLIN, 0};
  if (fd >= 0) p[count++] = {fd, POLLIN, 0};
  poll(p, count, wake >= 0 ? -1 : fallbackMs);
  DrainWake();
}

int WatchDescriptor(int fd, short events, uint32_t mask) {
  for (int i = 0; i < ZV_MAX_WATCHED; i++)
    if (Watched[i].fd == fd || Watched[i].fd < 0) {
      Watched[i] = {fd, events, mask};
      return 0;
    }
  return -1;
}

void UnwatchDescriptor(int fd) {
  for (int i = 0; i < ZV_MAX_WATCHED; i++)
    if (Watched[i].fd == fd) Watched[i] = zvWatchedDescriptor{};
}
