// Opening and closing the platform side of the player.
#pragma once

// In this order: the C locale for numbers, the clock (ZV_VIRTUAL_CLOCK),
// SDL2's event and timer subsystems, the main task's signals with the break
// handler, the timer requests, the wait task, the host's event side
// (commodity signals, ZV_INPUT_SCRIPT), the private T: directory and the
// requester task. Returns 0, or 1025 "Cannot open %s !" (naming the part in
// ErrorArgText), 1301 for a signal or port, 1000 for the main signal or the
// requester task's, 1239 when the requester task cannot be started, 1003 (no
// message) after a malformed input script was reported on standard error.
int OpenSystem();
// Undoes OpenSystem; safe after any failure of it, and when called twice.
void CloseSystem();
