// Opening and closing the platform side of the player.
#pragma once

#include <cstdint>

struct VmThread;
struct zvDisplaySettings;

// What the platform calls of the player above it. The player fills them in
// when it opens the platform (player/system_open.h): no file of the platform
// includes one of the player's.
struct zvPlatformHooks {
  // Appends an input event (input/event_kinds.h) to the player's event queue.
  void (*queueEvent)(int32_t type, int32_t a, int32_t b, int32_t c);
  // Pumps the player's events; the waits and the requesters call it between
  // their waits.
  void (*pumpEvents)(VmThread* thread);
  // The settings of the player running on a thread (the tray icon shows its
  // applet).
  const zvDisplaySettings* (*displaySettings)(VmThread* thread);
};

// With the player's hooks, in this order: the C locale for numbers, the clock (ZV_VIRTUAL_CLOCK),
// SDL2's event and timer subsystems, the main task's signals with the break
// handler, the timer requests, the wait task, the host's event side
// (commodity signals, ZV_INPUT_SCRIPT), the private T: directory and the
// requester task. Returns 0, or 1025 "Cannot open %s !" (naming the part in
// ErrorArgText), 1301 for a signal or port, 1000 for the main signal or the
// requester task's, 1239 when the requester task cannot be started, 1003 (no
// message) after a malformed input script was reported on standard error.
int OpenPlatform(const zvPlatformHooks& hooks);
// Undoes OpenPlatform; safe after any failure of it, and when called twice.
void ClosePlatform();
