// The pump's tick over an SDL timer.
#include "player/platform/system/host_tick.h"

#include <SDL.h>

#include "player/platform/system/pump_pending.h"

static SDL_TimerID TickTimer = 0;
static int TickUsers = 0;

static Uint32 Tick(Uint32 interval, void*) {
  MarkPumpPending();
  return interval;
}

void StartHostTick() {
  if (TickUsers++ > 0) return;
  if (SDL_WasInit(SDL_INIT_TIMER) == 0) return;
  TickTimer = SDL_AddTimer(1, Tick, nullptr);
}

void StopHostTick() {
  if (TickUsers == 0) return;
  if (--TickUsers > 0) return;
  if (TickTimer != 0) SDL_RemoveTimer(TickTimer);
  TickTimer = 0;
}

void ResetHostTick() {
  TickUsers = 1;
  StopHostTick();
}
