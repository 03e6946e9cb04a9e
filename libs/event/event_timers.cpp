// Intervals and time-outs: which script function and userdata belong to
// each timer id. The timing is the timer requests' (platform layer); the
// dispatcher's timer walk is kept consistent when a callback removes one.
#include <new>

#include "base/error_codes.h"
#include "libs/event/event_commands.h"
#include "libs/event/event_state.h"
#include "player/runtime.h"
#include "vm/aux.h"

// Erases the id's record, releases its function and userdata references, then asks the platform to
// drop the request. A missing id sets the id as the error argument and returns missing, which
// InstallTimer passes as 0.
static int32_t RemoveTimerFunc(VmThread* L, zvTimerFuncTable* table, int kind, int32_t id, int32_t missing) {
  auto found = table->find(id);
  if (found == table->end()) {
    SetErrorArgNumber(id);
    return missing;
  }
  // Copied out before erase, which invalidates found.
  zvTimerFunc f = found->second;
  table->erase(found);
  if (f.function != -1) ReleaseRef(L, VM_REGISTRYINDEX, f.function);
  if (f.userdata != -1) ReleaseRef(L, VM_REGISTRYINDEX, f.userdata);
  if (TimerWalkActive) {
    zvTimerRequest* next = nullptr;
    zvTimerRequest* request = FindTimerRequest(kind, id, &next);
    // During the dispatcher's timer walk, a cursor on the request about to be removed moves to its
    // successor, so the walk resumes there.
    if (request != nullptr && request == TimerCursor) TimerCursor = next;
  }
  ControlTimerRequest(kind == ZV_TIMER_INTERVAL ? ZV_TIMER_REMOVE_INTERVAL : ZV_TIMER_REMOVE_TIMEOUT, id, 0);
  return 0;
}

int32_t RemoveIntervalFunc(VmThread* L, int32_t id) {
  return RemoveTimerFunc(L, &IntervalFuncs, ZV_TIMER_INTERVAL, id, ZV_ERR_NO_INTERVAL);
}

int32_t RemoveTimeoutFunc(VmThread* L, int32_t id) {
  return RemoveTimerFunc(L, &TimeoutFuncs, ZV_TIMER_TIMEOUT, id, ZV_ERR_NO_TIMEOUT);
}

static VmCommandResult InstallTimer(VmThread* L, int kind) {
  CheckArgCount(L, 3, 4);
  int32_t id = CheckIntArg(L, 1);
  int32_t ms = CheckIntArg(L, 3);
  // Ids must be positive and the period above zero; both are checked before the function argument.
  if (id <= 0) return SetErrorArgNumber(id), ZV_ERR_POSITIVE_IDS;
  if (ms <= 0) return ZV_ERR_WRONG_USAGE;
  CheckFunctionArg(L, 2);
  zvTimerFuncTable* table = kind == ZV_TIMER_INTERVAL ? &IntervalFuncs : &TimeoutFuncs;
  // Setting an id that already has a timer replaces it; passing 0 as missing makes an unknown id
  // no error.
  RemoveTimerFunc(L, table, kind, id, 0);
  zvTimerFunc* f = nullptr;
  try {
    f = &table->emplace(id, zvTimerFunc{id, -1, -1}).first->second;
  } catch (const std::bad_alloc&) {
    return ZV_ERR_OUT_OF_MEMORY;
  }
  VmPushValue(L, 2);
  // References into an unordered_map stay valid under rehashing, so f can be filled after emplace.
  f->function = CreateRef(L, VM_REGISTRYINDEX);
  if (VmGetTop(L) == 4) {
    VmPushValue(L, 4);
    f->userdata = CreateRef(L, VM_REGISTRYINDEX);
  }
  return VmCommandResult(
      ControlTimerRequest(kind == ZV_TIMER_INTERVAL ? ZV_TIMER_ADD_INTERVAL : ZV_TIMER_ADD_TIMEOUT, id, ms));
}

VmCommandResult EventSetInterval(VmThread* L) { return InstallTimer(L, ZV_TIMER_INTERVAL); }
VmCommandResult EventSetTimeout(VmThread* L) { return InstallTimer(L, ZV_TIMER_TIMEOUT); }

VmCommandResult EventClearInterval(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return VmCommandResult(RemoveIntervalFunc(L, CheckIntArg(L, 1)));
}

VmCommandResult EventClearTimeout(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return VmCommandResult(RemoveTimeoutFunc(L, CheckIntArg(L, 1)));
}

VmCommandResult EventChangeInterval(VmThread* L) {
  CheckArgCount(L, 2, 2);
  int32_t id = CheckIntArg(L, 1);
  int32_t ms = CheckIntArg(L, 2);
  // An id with no interval record sets the id as the error argument and returns
  // ZV_ERR_NO_INTERVAL.
  if (IntervalFuncs.count(id) != 0) return VmCommandResult(ControlTimerRequest(ZV_TIMER_CHANGE_INTERVAL, id, ms));
  SetErrorArgNumber(id);
  return ZV_ERR_NO_INTERVAL;
}
