// The event pump. Without a display there are no window, keyboard or mouse
// messages to turn into queue entries; the display host fills this in.
#include "player/event_pump.h"

void PumpEvents(VmThread* L, VmDebugRecord* ar) {
  (void)L;
  (void)ar;
}
