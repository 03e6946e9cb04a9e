// The pump's tick: while the display host is open or an input script is
// loaded, a timer on the main task's own CPU-time clock marks the pump
// pending about once a millisecond of the main task's running (the kernel
// looks at such clocks on its scheduler tick, so every 1 to 4 ms), so that
// the line hook drains the host's messages (and presents what was drawn)
// that often while the script computes, and costs one flag test on every
// other line. The clock stands still while the main task sleeps (in the
// event wait, a frame wait, a call that blocks), so the tick never wakes the
// player: it comes only to a main task that is running anyway, as a signal
// of its own (restarting what it interrupts). What falls due while the main
// task sleeps wakes it by itself: the event wait sleeps until its deadlines
// and on the host's descriptors, a frame wait gives the pump its turn when
// it ends, and a call that blocks is interrupted when the work of the main
// task falls due (BeginBlockingCall).
#pragma once

// Counted: every start needs its stop. Main task only: the tick follows the
// running of the thread that starts it first.
void StartHostTick();
void StopHostTick();
// Stops the tick whatever the count and gives its signal back.
void ResetHostTick();
