// Work waiting for the event pump. The pump is the engine's line hook, so it
// does nothing but test this flag unless someone has made something pending:
// a raised signal of the main task (a break among them), the display host's
// event tick, a due input-script entry or timer. Whoever makes work pending
// marks it; any thread and signal handlers may. The pump is installed as an
// on-request line hook: a mark also asks the engine to call it before the
// script's next instruction, and while nothing is pending the script runs
// without any hook call.
#pragma once

#include <atomic>

#include "vm/debug.h"

extern std::atomic<int> PumpPendingFlag;

// The thread the pump last ran for (the host pump sets it; the waits it
// starts, and the frame pacing's, pump for it).
extern VmThread* PumpThread;

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers mark the pump");

inline void MarkPumpPending() {
  PumpPendingFlag.store(1, std::memory_order_release);
  VmRequestHookCall();
}

// True once for each run of marks: the flag is cleared before the work is
// looked at, so a mark made meanwhile is seen by the next call.
inline bool TakePumpPending() {
  if (PumpPendingFlag.load(std::memory_order_relaxed) == 0) return false;
  return PumpPendingFlag.exchange(0, std::memory_order_acquire) != 0;
}
