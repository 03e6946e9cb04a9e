// The event pump, the engine's line hook. It is installed on request: the
// engine calls it before the next script line once something has been made
// pending (see platform/pump_pending.h), and it costs one flag test
// when called with nothing pending (the waits call it too).
#include "player/event_pump.h"

#include "platform/input/host_events.h"
#include "platform/system/pump_pending.h"
#include "platform/system/signals.h"

void PumpEvents(VmThread* L, VmDebugRecord* ar) {
  (void)ar;
  if (!TakePumpPending()) return;
  // A break (Ctrl-C, SIGINT) also ends a script that never waits.
  TakeBreakSignal();
  PumpHostEvents(L);
}
