// The interval and time-out timer requests of the event library. A request
// completes when the clock reaches its due time; the event wait then raises
// TimerSignal once for it, and the dispatcher collects it with
// PollTimerRequests.
#pragma once

#include <cstdint>

#include "player/platform/system/system_time.h"

enum zvTimerKind { ZV_TIMER_INTERVAL = 0, ZV_TIMER_TIMEOUT = 1, ZV_TIMER_NONE = 8 };

enum zvTimerControl {
  ZV_TIMER_ADD_INTERVAL = 0,
  ZV_TIMER_ADD_TIMEOUT = 1,
  ZV_TIMER_REMOVE_INTERVAL = 2,
  ZV_TIMER_REMOVE_TIMEOUT = 3,
  ZV_TIMER_CHANGE_INTERVAL = 4
};

struct zvTimerRequest {
  zvTimerRequest* next;
  int32_t kind;        // ZV_TIMER_INTERVAL or ZV_TIMER_TIMEOUT
  int32_t id;          // the event library's timer number
  zvTimeVal due;       // when the request completes
  zvTimeVal period;    // an interval's period; a time-out's delay
  int32_t signalled;   // TimerSignal was raised for this completion
};

// Zero-filled nodes in creation order.
extern zvTimerRequest* TimerRequestList;
// The signal of the timer requests; -1 while the system layer is closed.
extern int TimerSignal;

// 0 add an interval, 1 add a time-out (both due ms from now), 2 remove an
// interval, 3 remove a time-out (the first with that id; none: nothing
// happens), 4 change an interval's period (from its next re-arm on). Other
// types do nothing. A negative period counts as 0. Returns 0, or 1000 when
// a node cannot be allocated.
int ControlTimerRequest(int type, int32_t id, int32_t ms);
// The first request of that kind and id, or NULL; its successor goes to
// *next when next is not NULL.
zvTimerRequest* FindTimerRequest(int kind, int32_t id, zvTimerRequest** next);
// Looks at one request: node, or the first when node is NULL. *kind is 8
// when it has not completed; a completed time-out reports kind 1 and its id
// and is freed; a completed interval reports kind 0 and its id and is
// re-armed at due + period, or at now + period when that moment has already
// passed. Returns the successor of the node looked at (NULL at the end).
zvTimerRequest* PollTimerRequests(zvTimerRequest* node, int* kind, int32_t* id);
// The timer requests' signal; 0, or 1301 when no signal is free.
int OpenTimerRequests();
// Frees every request and the signal.
void CloseTimerRequests();

// For the event wait: raises TimerSignal when a request has completed since
// the last time and returns the earliest due time of the requests still
// running (ZV_NO_DEADLINE when none).
int64_t RaiseCompletedTimerRequests(int64_t nowUs);
