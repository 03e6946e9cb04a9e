// The pump's tick over a POSIX timer on the main task's CPU-time clock,
// signalled to the main task alone.
#include "platform/system/host_tick.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/system/pump_pending.h"

// glibc before 2.35 names the thread of SIGEV_THREAD_ID only in the union.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

// The tick's period of the main task's running.
enum { ZV_TICK_NS = 1000000 };

static timer_t TickTimer;
static bool TickMade = false;
static int TickUsers = 0;
static struct sigaction PreviousAction;

// A real-time signal of the player's own: nothing else in the process uses
// it, and the system keeps one of a timer pending at a time.
static int TickSignal() { return SIGRTMIN + 3; }

static void OnTick(int) {
  int saved = errno;
  MarkPumpPending();
  errno = saved;
}

// The timer and its signal, on the calling thread's CPU-time clock; false
// when the system gives none (the pump then runs when signals and the waits
// mark it).
static bool MakeTick() {
  if (TickMade) return true;
  struct sigaction action {};
  action.sa_handler = OnTick;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(TickSignal(), &action, &PreviousAction) != 0) return false;
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = TickSignal();
  event.sigev_notify_thread_id = gettid();
  if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &TickTimer) != 0) {
    sigaction(TickSignal(), &PreviousAction, nullptr);
    return false;
  }
  TickMade = true;
  return true;
}

static void ArmTick(long periodNs) {
  if (!TickMade) return;
  itimerspec spec{{0, periodNs}, {0, periodNs}};
  timer_settime(TickTimer, 0, &spec, nullptr);
}

void StartHostTick() {
  if (TickUsers++ > 0) return;
  if (MakeTick()) ArmTick(ZV_TICK_NS);
}

void StopHostTick() {
  if (TickUsers == 0) return;
  if (--TickUsers > 0) return;
  ArmTick(0);
}

void ResetHostTick() {
  TickUsers = 0;
  if (!TickMade) return;
  timer_delete(TickTimer);
  TickMade = false;
  // Ignoring the signal drops one still pending before the old handling
  // comes back.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(TickSignal(), &ignore, nullptr);
  sigaction(TickSignal(), &PreviousAction, nullptr);
}
