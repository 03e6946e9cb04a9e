// The X server going away. Xlib reports a broken connection to one
// process-wide I/O error handler and then to the connection's exit handler,
// whose default calls exit(): the run would end without its shutdown (open
// files not written out, copies under way left behind, T: kept), and exit's
// handlers would meet threads that still run.
//
// How the loss ends the run:
// - The I/O error handler runs inside whichever Xlib call found the
//   connection broken, deep inside SDL's event or drawing code or our own,
//   almost always on the main task. It never unwinds from there: a longjmp
//   would skip Xlib's and SDL's bookkeeping (the display's lock, half-read
//   queues) and the destructors of the C++ frames in between, and the
//   shutdown would then run on top of that broken state.
// - So the handler only records the loss (an atomic flag) and wakes the main
//   task. Every connection the player knows gets an exit handler of ours
//   that simply returns (XSetIOErrorExitHandler): Xlib then marks the
//   connection dead, so that every later call on it returns at once, and
//   the call that found the break returns to SDL and to the pump. The pump
//   sees the flag and ends the script (HostFatalError with the quit flag, as
//   for a window that cannot be opened again); the player's shutdown closes
//   the script's files, removes copies under way and T:, and reports the
//   loss on standard error (the window is gone by then, so no requester).
// - A connection without our exit handler (SDL's own before its first
//   window exists, or an X library without exit handlers) would still go
//   to exit(). On the main task the handler then ends the run itself and
//   does not return: the registered end runs the player's shutdown and
//   leaves the process with a failure status.
// - In a forked child the handler ends only that child, at once, as Xlib
//   would.
// - No other thread of the player talks to X (zenity runs as a process of
//   its own). Should one find the break, it records it, wakes the main task
//   and waits there until the main task's end takes the process down.
#include <pthread.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/error_codes.h"
#include "platform/display/display_lost.h"
#include "platform/display/x11_link.h"
#include "platform/system/error_args.h"
#include "platform/system/signals.h"

static std::atomic<bool> Lost{false};
static std::atomic<bool> HandlerInstalled{false};
static pid_t PlayerProcess = 0;
static pthread_t MainTask;
static void (*LostEnd)() = nullptr;

// The connections whose exit handler is ours. Only the main task changes
// the table; the handler only reads it.
enum { ZV_WATCHED_CONNECTIONS = 8 };
static std::atomic<Display*> Watched[ZV_WATCHED_CONNECTIONS];

bool DisplayServerLost() { return Lost.load(); }

int32_t LostDisplayError() {
  if (!Lost.load()) return 0;
  SetErrorArgText("The connection to the display server was lost!");
  return ZV_ERR_USER_TEXT;
}

void SetDisplayLostEnd(void (*end)()) { LostEnd = end; }

static bool IsWatched(Display* display) {
  for (std::atomic<Display*>& slot : Watched)
    if (slot.load() == display) return true;
  return false;
}

static int OnConnectionBroken(Display* display) {
  if (getpid() != PlayerProcess) _exit(1);
  bool first = !Lost.exchange(true);
  if (first) SignalMainTask(0);
  if (IsWatched(display)) return 0;  // our exit handler returns in turn
  if (pthread_equal(pthread_self(), MainTask)) {
    if (LostEnd != nullptr) LostEnd();
    std::fputs("ZorvanePlayer: the connection to the display server was lost\n", stderr);
    std::exit(10);
  }
  for (;;) pause();
}

#ifdef ZV_HAVE_X_EXIT_HANDLER
static void KeepRunning(Display* display, void* data) {
  (void)display;
  (void)data;
}
#endif

void InstallX11LossHandler() {
  if (HandlerInstalled.exchange(true)) return;
  PlayerProcess = getpid();
  MainTask = pthread_self();
  // A handler that was there before (SDL installs none) would only exit.
  XSetIOErrorHandler(OnConnectionBroken);
}

void WatchX11Connection(Display* display) {
  InstallX11LossHandler();
  if (display == nullptr || IsWatched(display)) return;
#ifdef ZV_HAVE_X_EXIT_HANDLER
  for (std::atomic<Display*>& slot : Watched) {
    Display* empty = nullptr;
    if (slot.compare_exchange_strong(empty, display)) {
      XSetIOErrorExitHandler(display, KeepRunning, nullptr);
      return;
    }
  }
#endif
}

void ForgetDisplayConnections() {
  for (std::atomic<Display*>& slot : Watched) slot.store(nullptr);
}

void ForgetX11Connection(Display* display) {
  for (std::atomic<Display*>& slot : Watched) {
    Display* held = display;
    slot.compare_exchange_strong(held, nullptr);
  }
}
