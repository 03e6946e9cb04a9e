// The interval and time-out timer requests of the event library. A request
// completes when the clock reaches its due time; the event wait then raises
// TimerSignal once for it, and the dispatcher collects it with
// PollTimerRequests.
#pragma once

#include <cstdint>

#include "platform/system/system_time.h"

enum zvTimerKind { ZV_TIMER_INTERVAL = 0, ZV_TIMER_TIMEOUT = 1, ZV_TIMER_NONE = 8 };

enum zvTimerControl {
  ZV_TIMER_ADD_INTERVAL = 0,
  ZV_TIMER_ADD_TIMEOUT = 1,
  ZV_TIMER_REMOVE_INTERVAL = 2,
  ZV_TIMER_REMOVE_TIMEOUT = 3,
  ZV_TIMER_CHANGE_INTERVAL = 4
};

struct zvTimerRequest {
  zvTimerRequest* next;      // creation order
  zvTimerRequest* previous;
  zvTimerRequest* sameNext;  // the next request of the same kind and id
  int32_t kind;              // ZV_TIMER_INTERVAL or ZV_TIMER_TIMEOUT
  int32_t id;                // the event library's timer number
  zvTimeVal due;             // when the request completes
  zvTimeVal period;          // an interval's period; a time-out's delay
  uint64_t order;            // its place in the creation order
  uint64_t epoch;            // the signal round in which it was found complete
  int32_t queue;             // the queue that holds it (timer_requests.cpp)
  int32_t slot;              // its place in that queue
};

// The requests in creation order. Beside the list they are indexed by kind
// and id, and queued by due time until they complete, so that adding,
// removing, finding and polling one never walks the list.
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
// Takes the first completed request at or after node in creation order
// (from the first request when node is NULL): the requests before it, not
// complete, are passed over as a walk polling each in turn would pass them.
// A completed time-out reports kind 1 and its id and is freed; a completed
// interval reports kind 0 and its id and is re-armed at due + period, or at
// now + period when that moment has already passed. Returns the successor of
// the request taken; NULL, with *kind 8, when none at or after node has
// completed. A walk from the first request on, each poll given the
// successor the last returned, takes every completed request once, in
// creation order; a request completing behind the walk waits for the next
// walk. Each poll costs the logarithm of the number of requests.
zvTimerRequest* PollTimerRequests(zvTimerRequest* node, int* kind, int32_t* id);
// The timer requests' signal; 0, or 1301 when no signal is free.
int OpenTimerRequests();
// Frees every request and the signal.
void CloseTimerRequests();

// For the event wait: raises TimerSignal when a request has completed since
// the last time and returns the earliest due time of the requests still
// running (ZV_NO_DEADLINE when none). Costs the logarithm of the number of
// requests for each one that completed.
int64_t RaiseCompletedTimerRequests(int64_t nowUs);
