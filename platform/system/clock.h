// The clock seam: every time the player reads or waits for comes from here.
// The monotonic clock of the host, or a virtual clock that stands still
// while the player works and jumps ahead instantly when it waits, so that
// intervals, time-outs and waits run exactly and at once under test.
#pragma once

#include <cstdint>

enum zvClockKind { ZV_CLOCK_MONOTONIC = 0, ZV_CLOCK_VIRTUAL = 1 };

// Where the virtual clock starts, in microseconds.
constexpr int64_t ZV_VIRTUAL_CLOCK_START_US = int64_t(1000) * 1000000;

// Selects the clock; the virtual clock starts again at its start time.
void SelectClock(zvClockKind kind);
// The virtual clock when the environment has ZV_VIRTUAL_CLOCK=1, else the
// monotonic clock.
void SelectClockFromEnvironment();
int ClockIsVirtual();

// Microseconds from an arbitrary origin; never goes back.
int64_t ClockNowUs();
// Virtual clock only: moves it forward to the moment (never back). This is
// how a wait passes under the virtual clock; tests also use it to stand for
// time spent working.
void AdvanceVirtualClockTo(int64_t us);
void AdvanceVirtualClock(int64_t us);
// Virtual clock only: the listener (null: none) is called on the thread
// that moved the clock, after every move, with the new time. The audio
// output mixes up to that time there.
void SetVirtualClockListener(void (*listener)(int64_t now));
