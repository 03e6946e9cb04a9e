// Presenting at the refresh rate. The window gets at most one presentation a
// refresh period (the periods are counted on the clock from its origin). A
// drawing made in a period that has presented already is held back and
// presented when the period ends: by whoever comes first of the event pump
// (the script runs), the event wait (the script waits: the wait wakes for
// it), the interrupted blocking call of the main task, or the display's
// close. A frame wait presents its frame at the period's start.
#pragma once

#include <cstdint>

// The length of a refresh period in clock microseconds.
int64_t RefreshPeriodUs();
// When what was drawn into the window view and not yet presented is due to
// be presented: the end of the period of the last presentation (now, when
// that period has ended); ZV_NO_DEADLINE when nothing waits (nothing drawn
// since, or the last presentation found no window to show it: one that
// shows it again presents at once). Any thread may ask.
int64_t HeldPresentDue();
// Presents what waits when it is due; main task only.
void PresentWhenDue();
// Called by PresentDisplay: the window was presented (or has nothing to
// show) with the window view's drawings up to draws.
void NotePresented(uint64_t draws, bool shown);
// Presents what waits, waiting for the end of the period when it is not yet
// due (the real clock only): the last picture reaches the window before the
// window closes.
void PresentBeforeClose();
