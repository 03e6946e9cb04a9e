// Opening and closing the system: the platform, with the hooks through which
// it reaches the player's event queue, event pump and settings.
#pragma once

// OpenPlatform (platform/platform.h) with the player's hooks: host events go
// to the event queue (event_queue.h), the waits and the requesters pump
// through PumpEvents (event_pump.h), and the tray finds the applet in the
// thread's player state. Returns as OpenPlatform does.
int OpenSystem();
// Undoes OpenSystem; safe after any failure of it, and when called twice.
void CloseSystem();
