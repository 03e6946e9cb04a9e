// The pump's tick: while the display host is open or an input script is
// loaded, a timer of SDL's timer thread marks the pump pending about once a
// millisecond while the script runs, so the line hook drains the host's
// messages (and presents what was drawn) that often and costs one flag test
// on every other line. It also interrupts a blocking call of the main task
// when work falls due (InterruptBlockedCall). While the main task sleeps in
// the event wait the tick is paused: the wait itself wakes for the host's
// messages and the work due.
#pragma once

// Counted: every start needs its stop.
void StartHostTick();
void StopHostTick();
// Stops the tick whatever the count.
void ResetHostTick();
// The main task goes to sleep, and wakes again (main task only). Pauses
// nest: the event wait pauses the tick for all of its sleeps, so that the
// wake-ups that find nothing for the script do not start it.
void PauseHostTick();
void ResumeHostTick();
