// The pump's slow path over SDL, the commodity signals and the event
// wait's look at the host's messages.
#include <SDL.h>
#include <poll.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "base/error_codes.h"
#include "platform/display/display_host.h"
#include "platform/display/display_lost.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/host_values.h"
#include "platform/display/present_pacing.h"
#include "platform/display/system_tray.h"
#include "platform/display/x11_host.h"
#include "platform/input/event_kinds.h"
#include "platform/input/host_events.h"
#include "platform/input/input_script.h"
#include "platform/system/break_grace.h"
#include "platform/system/clock.h"
#include "platform/system/exit_status.h"
#include "platform/system/host_tick.h"
#include "platform/system/host_trace.h"
#include "platform/system/pump_pending.h"
#include "platform/system/signals.h"
#include "platform/system/waits.h"
#include "vm/state.h"

// Commodity hide and show: SIGUSR1 hides, SIGUSR2 shows; its quit is
// SIGTERM (the system service's signals).
static std::atomic<int> CommodityHide{0}, CommodityShow{0};
static struct sigaction PreviousUsr1, PreviousUsr2;
static int CommodityInstalled = 0;
// The start held hide and show until the handler was in (HoldHostSignals).
static int CommodityHeld = 0;
static int HostSignal = -1;
// A slow look at SDL's queue while the X connection wakes the wait.
enum { ZV_X11_POLL_MS = 250 };

static void OnCommodity(int sig) {
  (sig == SIGUSR1 ? CommodityHide : CommodityShow).store(1);
  if (HostSignal >= 0) SignalMainTask(1u << HostSignal);
  else MarkPumpPending();
}

static void InstallCommodity() {
  struct sigaction action {};
  action.sa_handler = OnCommodity;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, &PreviousUsr1);
  sigaction(SIGUSR2, &action, &PreviousUsr2);
  CommodityInstalled = 1;
  // One that came while the player started is taken now.
  CommodityHeld = ReleaseHostSignal(SIGUSR1) | ReleaseHostSignal(SIGUSR2);
}

// Step 2 of a pump call: the commodity's messages. Its quit is a close
// request: with a CloseWindow handler only event 7, which the script
// answers; without one the end of the pass ends the run. NOHIDE takes hide
// and show away from it.
static void PumpCommodity(VmThread* thread, zvPumpPass* pass) {
  if (TakeQuitRequest()) {
    pass->closeRequest = 1;
    if (CloseWindowHandled) {
      QueueHostEvent(ZV_EVENT_CLOSE, 0, 0, 0);
      // The script decides what the quit does: the player has heard it.
      NoteQuitHandedToScript();
    }
  }
  int hide = CommodityHide.exchange(0), show = CommodityShow.exchange(0);
  if ((hide | show) == 0 || NoHideKey || DisplayPicture() == nullptr) return;
  int mark = -1;
  if (show && DisplayHidden) {
    QueueHostEvent(ZV_EVENT_SHOWN, 0, 0, 0);
    mark = 0;
  } else if (hide && !DisplayHidden && !RequesterOpen) {
    QueueHostEvent(ZV_EVENT_HIDDEN, 0, 0, 0);
    mark = 1;
  }
  if (mark >= 0) SetDisplayHidden(thread, mark);
}

// Step 1 of a pump call: a double click on the tray icon of the hidden
// display shows it again.
static void PumpTrayIcon(VmThread* thread) {
  if (!TrayIconOpen() || !PollTrayIcon() || !DisplayHidden) return;
  QueueHostEvent(ZV_EVENT_SHOWN, 0, 0, 0);
  SetDisplayHidden(thread, 0);
}

int PumpHostEvents(VmThread* thread) {
  PumpThread = thread;
  // The X server went away: nothing more is asked of it, the script ends
  // and the shutdown reports the loss.
  if (DisplayServerLost()) {
    HostFatalError = ZV_ERR_USER_TEXT;
    vmEngine.QuitFlag = 1;
    return 0;
  }
  zvPumpPass pass{};
  PumpTrayIcon(thread);
  PumpCommodity(thread, &pass);
  InjectDueInput();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    TranslateHostEvent(thread, &e, &pass);
  }
  int result = FinishPumpPass(thread, &pass);
  // What was drawn reaches the window once its refresh period allows.
  PresentWhenDue();
  return result;
}

// The X connections whose descriptors wake the event wait: the display
// window's and the tray icon's.
static int WatchedConnections[2] = {-1, -1};

static void WatchConnection(int slot, int fd) {
  if (fd == WatchedConnections[slot]) return;
  if (WatchedConnections[slot] >= 0) UnwatchDescriptor(WatchedConnections[slot]);
  WatchedConnections[slot] = fd >= 0 && WatchDescriptor(fd, POLLIN, 1u << HostSignal) == 0 ? fd : -1;
}

// What wakes the event wait for the host's messages: the X connections'
// descriptors where there are any, nothing under SDL's drivers without a
// display server (which have no messages), else the polling of the check.
// SDL keeps a few timed things of its own (a focus change it defers), which
// a slow poll on X gives their time.
static void WatchHostMessages() {
  bool lost = DisplayServerLost();
  WatchConnection(0, lost ? -1 : X11ConnectionFd(DisplayHostWindow()));
  WatchConnection(1, lost ? -1 : TrayIconConnection());
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  // While the window follows a held pointer (the drag strip, the sizing
  // corner), the pointer is looked at every few milliseconds: a window
  // manager may keep its last moves from reaching the window.
  if (WindowDragActive() || WindowSizingActive()) SetHostPollInterval(ZV_HOST_POLL_MS);
  else if (WatchedConnections[0] >= 0) SetHostPollInterval(ZV_X11_POLL_MS);
  else if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)
    SetHostPollInterval(-1);
  else SetHostPollInterval(ZV_HOST_POLL_MS);
}

static int HostHasMessages() {
  WatchHostMessages();
  FollowWindowDrag();
  FollowWindowSizing();
  if (DisplayServerLost()) return 1;
  if (CommodityHide.load() || CommodityShow.load() || QuitRequestArrived()) return 1;
  if (TrayIconPending()) return 1;
  if (NextInputDue() <= ClockNowUs()) return 1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

int OpenHostEvents() {
  InstallCommodity();
  ResetHostKeys();
  if (LoadInputScript() != 0) {
    NoteErrorReport();  // reported on standard error
    return ZV_ERR_USER_ABORT;
  }
  HostSignal = AllocSignal(-1);
  if (HostSignal >= 0) {
    SetHostMessageCheck(HostHasMessages, 1u << HostSignal);
    SetHostDeadline(NextInputDue);
  }
  SetDueWork(HeldPresentDue, PresentWhenDue);
  if (InputScriptLoaded()) StartHostTick();
  return 0;
}

void CloseHostEvents() {
  if (InputScriptLoaded()) StopHostTick();
  UnloadInputScript();
  SetHostMessageCheck(nullptr, 0);
  SetHostDeadline(nullptr);
  SetDueWork(nullptr, nullptr);
  for (int slot = 0; slot < 2; slot++) WatchConnection(slot, -1);
  if (HostSignal >= 0) FreeSignal(HostSignal);
  HostSignal = -1;
  if (CommodityInstalled) {
    if (CommodityHeld) {
      HoldHostSignal(SIGUSR1);
      HoldHostSignal(SIGUSR2);
      CommodityHeld = 0;
    }
    sigaction(SIGUSR1, &PreviousUsr1, nullptr);
    sigaction(SIGUSR2, &PreviousUsr2, nullptr);
    CommodityInstalled = 0;
  }
  CommodityHide.store(0);
  CommodityShow.store(0);
  CloseHostTrace();
  PumpThread = nullptr;
}
