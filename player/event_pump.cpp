// The event pump, the line hook of every script line. It costs one flag test
// unless something is pending (see player/platform/pump_pending.h).
#include "player/event_pump.h"

#include "player/platform/host_events.h"
#include "player/platform/pump_pending.h"
#include "player/platform/signals.h"

void PumpEvents(VmThread* L, VmDebugRecord* ar) {
  (void)ar;
  if (!TakePumpPending()) return;
  // A break (Ctrl-C, SIGINT) also ends a script that never waits.
  TakeBreakSignal();
  PumpHostEvents(L);
}
