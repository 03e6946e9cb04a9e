// The pump's tick: while the display host is open or an input script is
// loaded, a timer of SDL's timer thread marks the pump pending about once a
// millisecond, so the line hook drains the host's messages that often and
// costs one flag test on every other line.
#pragma once

// Counted: every start needs its stop.
void StartHostTick();
void StopHostTick();
// Stops the tick whatever the count.
void ResetHostTick();
