// The platform side of start-up and shutdown.
#include "player/platform/system.h"

#include <SDL.h>

#include <clocale>

#include "player/platform/catalogs.h"
#include "player/platform/clock.h"
#include "player/platform/display_host.h"
#include "player/platform/frame_pacing.h"
#include "player/platform/host_events.h"
#include "player/platform/host_tick.h"
#include "player/platform/host_values.h"
#include "player/platform/pointer.h"
#include "player/platform/requester_task.h"
#include "player/platform/signals.h"
#include "player/platform/temporary_dir.h"
#include "player/platform/timer_requests.h"
#include "player/platform/waits.h"
#include "player/runtime.h"

static bool SdlOpen = false;

static int OpenSdl() {
  // The break and termination signals belong to the player, not to SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetErrorArgText("SDL events");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return 1025;
  SdlOpen = true;
  SetErrorArgText("SDL timers");
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) return 1025;
  return 0;
}

int OpenSystem() {
  // Numbers are always formatted and parsed in the C locale.
  std::setlocale(LC_ALL, "C");
  SelectClockFromEnvironment();
  int code = OpenSdl();
  if (code == 0) code = OpenSignals();
  if (code == 0) code = OpenTimerRequests();
  if (code == 0) OpenPlayerCatalog();  // none, or a damaged one, is no error
  if (code == 0) code = StartWaitTask();
  if (code == 0) {
    ResetHostValues();
    ResetFramePacing();
    HostFatalError = 0;
    code = OpenHostEvents();
  }
  if (code == 0) {
    SetErrorArgText("T:");
    if (MakeTemporaryDirectory() != 0) code = 1025;
  }
  if (code == 0) code = StartRequesterTask();
  return code;
}

void CloseSystem() {
  StopRequesterTask();
  CloseDisplayHost();
  FreePointers();
  CloseHostEvents();
  ResetHostTick();
  StopWaitTask();
  ClosePlayerCatalog();
  CloseTimerRequests();
  RemoveTemporaryDirectory();
  CloseSignals();
  if (SdlOpen) {
    SDL_Quit();
    SdlOpen = false;
  }
}
