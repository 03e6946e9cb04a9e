// The event pump. Without a display there are no window, keyboard or mouse
// messages to turn into queue entries; the display host fills this in.
#include "player/event_pump.h"

#include "player/platform/signals.h"

void PumpEvents(VmThread* L, VmDebugRecord* ar) {
  (void)L;
  (void)ar;
  // A break (Ctrl-C, SIGINT) also ends a script that never waits.
  TakeBreakSignal();
}
