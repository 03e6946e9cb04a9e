// The pump's tick over an SDL timer, which runs only while the main task
// does not sleep.
#include "player/platform/system/host_tick.h"

#include <SDL.h>

#include "player/platform/system/pump_pending.h"
#include "player/platform/system/signals.h"

static SDL_TimerID TickTimer = 0;
static int TickUsers = 0;
static int PauseDepth = 0;  // nested pauses of the sleeping main task

static Uint32 Tick(Uint32 interval, void*) {
  MarkPumpPending();
  InterruptBlockedCall();
  return interval;
}

static void StartTimer() {
  if (TickTimer == 0 && SDL_WasInit(SDL_INIT_TIMER) != 0) TickTimer = SDL_AddTimer(1, Tick, nullptr);
}

static void StopTimer() {
  if (TickTimer != 0) SDL_RemoveTimer(TickTimer);
  TickTimer = 0;
}

void StartHostTick() {
  if (TickUsers++ > 0) return;
  if (PauseDepth == 0) StartTimer();
}

void StopHostTick() {
  if (TickUsers == 0) return;
  if (--TickUsers > 0) return;
  StopTimer();
}

void ResetHostTick() {
  TickUsers = 1;
  StopHostTick();
  PauseDepth = 0;
}

void PauseHostTick() {
  if (PauseDepth++ == 0) StopTimer();
}

void ResumeHostTick() {
  if (PauseDepth == 0 || --PauseDepth > 0) return;
  if (TickUsers > 0) StartTimer();
}
