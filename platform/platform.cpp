// The platform side of start-up and shutdown.
#include "platform/platform.h"

#include <SDL.h>

#include <clocale>

#include "base/error_codes.h"
#include "platform/display/display_host.h"
#include "platform/display/display_lost.h"
#include "platform/display/frame_log.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/host_values.h"
#include "platform/display/pointer.h"
#include "platform/files/child_reaper.h"
#include "platform/files/temporary_dir.h"
#include "platform/input/host_events.h"
#include "platform/locale/catalogs.h"
#include "platform/requesters/requester_backend.h"
#include "platform/requesters/requester_task.h"
#include "platform/system/break_grace.h"
#include "platform/system/clock.h"
#include "platform/system/error_args.h"
#include "platform/system/exit_status.h"
#include "platform/system/graphics_room.h"
#include "platform/system/host_threads.h"
#include "platform/system/host_tick.h"
#include "platform/system/host_trace.h"
#include "platform/system/signals.h"
#include "platform/system/timer_requests.h"
#include "platform/system/waits.h"

static bool SdlOpen = false;

static int OpenSdl() {
  // The break and termination signals belong to the player, not to SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetErrorArgText("SDL events");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return ZV_ERR_CANNOT_OPEN;
  SdlOpen = true;
  SetErrorArgText("SDL timers");
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) return ZV_ERR_CANNOT_OPEN;
  return 0;
}

// The settings that name files, looked at once at the start; each that
// cannot be used has said so on standard error. 1003 (the start stops, as a
// failure) when the requester answers cannot be read: a run that was to be
// answered must not go on unanswered. The logs and the dumps leave the run
// going. The input script is read with the host events, the audio capture
// when the sound starts.
static int OpenSettingFiles() {
  OpenHostTrace();
  OpenFrameLog();
  CheckDisplayDump();
  if (LoadScriptedAnswers() == 0) return 0;
  NoteErrorReport();
  return ZV_ERR_USER_ABORT;
}

int OpenPlatform(const zvPlatformHooks& hooks) {
  SetEventSink(hooks.queueEvent);
  SetDisplaySettingsLookup(hooks.displaySettings);
  // Numbers are always formatted and parsed in the C locale.
  std::setlocale(LC_ALL, "C");
  SelectClockFromEnvironment();
  int settings = OpenSettingFiles();
  // Before any thread starts or SDL loads a driver.
  PrepareGraphicsDriver();
  int code = OpenSdl();
  if (code == 0) code = OpenSignals();
  if (code == 0) code = OpenTimerRequests();
  if (code == 0) OpenPlayerCatalog();  // none, or a damaged one, is no error
  if (code == 0) {
    SetEventPump(hooks.pumpEvents);
    code = StartWaitTask();
  }
  if (code == 0) {
    ResetHostValues();
    ResetFramePacing();
    HostFatalError = 0;
    code = OpenHostEvents();
  }
  if (code == 0) code = settings;
  if (code == 0) {
    SetErrorArgText("T:");
    if (MakeTemporaryDirectory() != 0) code = ZV_ERR_CANNOT_OPEN;
    SetForcedEndWork(RemoveTemporaryDirectory);
  }
  if (code == 0) code = StartRequesterTask();
  return code;
}

void ClosePlatform() {
  StopRequesterTask();
  CloseDisplayHost();
  FreePointers();
  CloseHostEvents();
  ResetHostTick();
  StopWaitTask();
  CloseChildReaper();
  CloseHostThreads();
  ClosePlayerCatalog();
  CloseTimerRequests();
  SetForcedEndWork(nullptr);
  // T: goes whatever time that takes: a break's grace does not count it (a
  // forced end would only start removing it again).
  PauseBreakGrace();
  RemoveTemporaryDirectory();
  ResumeBreakGrace();
  CloseSignals();
  ForgetDisplayConnections();
  if (SdlOpen && DisplayServerLost()) {
    // Closing the video side would wait for the vanished X server: it is
    // left to the end of the process, everything else is closed.
    SDL_QuitSubSystem(SDL_WasInit(SDL_INIT_EVERYTHING) & ~uint32_t(SDL_INIT_VIDEO));
    SdlOpen = false;
  }
  if (SdlOpen) {
    SDL_Quit();
    SdlOpen = false;
  }
}
