// Waiting and the stopwatch timers of the system library. A timer counts
// the system time (the clock seam, so tests run on the virtual clock) since
// it started, less the time it spent paused.
#include <cstdint>
#include <cstdlib>

#include "base/error_codes.h"
#include "libs/system/system_commands.h"
#include "libs/system/system_constants.h"
#include "platform/system/system_time.h"
#include "platform/system/waits.h"
#include "player/runtime.h"

struct zvTimer {
  zvTimer* next;
  zvTimeVal start;        // when it last started or resumed; zero while paused
  zvTimeVal accumulated;  // counted before the last pause
  int32_t paused;
  int32_t id;
};

static zvTimer* TimerList = nullptr;

static zvTimer* FindTimer(int32_t id) {
  for (zvTimer* t = TimerList; t != nullptr; t = t->next)
    if (t->id == id) return t;
  return nullptr;
}

// Checks the argument count, then finds the timer of the id in argument 1;
// null after storing the id as the message argument of 1180.
static zvTimer* CheckTimerArg(VmThread* L, int minArgs, int maxArgs) {
  CheckArgCount(L, minArgs, maxArgs);
  int32_t id = CheckIntArg(L, 1);
  zvTimer* t = FindTimer(id);
  if (t == nullptr) SetErrorArgNumber(id);
  return t;
}

static void RestartTimer(zvTimer* t) {
  t->paused = 0;
  t->accumulated = zvTimeVal{0, 0};
  GetSystemTime(&t->start);
}

static int64_t ElapsedMs(const zvTimer* t) {
  zvTimeVal sum = t->accumulated;
  if (!t->paused) {
    zvTimeVal now;
    GetSystemTime(&now);
    SubtractTimeVal(&now, &t->start);
    AddTimeVal(&now, &sum);
    sum = now;
  }
  return int64_t(sum.seconds) * 1000 + sum.microseconds / 1000;
}

static int32_t ClampMs(int64_t ms) { return ms > INT32_MAX ? INT32_MAX : int32_t(ms); }

void FreeSystemTimers() {
  while (TimerList != nullptr) {
    zvTimer* next = TimerList->next;
    std::free(TimerList);
    TimerList = next;
  }
}

// n ticks of 20 ms (the default), seconds or milliseconds; n <= 0 returns at once.
VmCommandResult SystemWait(VmThread* L) {
  CheckArgCount(L, 1, 2);
  int64_t n = CheckIntArg(L, 1);
  int32_t unit = GetOptionalIntArg(L, 2, ZV_UNIT_TICKS);
  if (n <= 0) return 0;
  int64_t ms = unit == ZV_UNIT_TICKS ? n * 20 : unit == ZV_UNIT_SECONDS ? n * 1000 : n;
  WaitWithEvents(L, ClampMs(ms));
  return 0;
}

// Waits out the rest of ms since the timer started, then starts it again
// from zero unless restart is 0.
VmCommandResult SystemWaitTimer(VmThread* L) {
  zvTimer* t = CheckTimerArg(L, 2, 3);
  int64_t ms = CheckIntArg(L, 2);
  int32_t restart = GetOptionalIntArg(L, 3, 1);
  if (t == nullptr) return ZV_ERR_NO_TIMER;
  if (t->paused) return ZV_ERR_WRONG_USAGE;
  int32_t id = t->id;
  int64_t rest = ms - ElapsedMs(t);
  if (rest >= 1) WaitWithEvents(L, ClampMs(rest));
  // The wait pumps events; look the timer up again rather than trust the pointer.
  t = FindTimer(id);
  if (t != nullptr && restart != 0) RestartTimer(t);
  return 0;
}

VmCommandResult SystemGetTimer(VmThread* L) {
  zvTimer* t = CheckTimerArg(L, 1, 2);
  if (t == nullptr) return ZV_ERR_NO_TIMER;
  VmPushNumber(L, double(ElapsedMs(t)));
  return 1;
}

VmCommandResult SystemPauseTimer(VmThread* L) {
  zvTimer* t = CheckTimerArg(L, 1, 1);
  if (t == nullptr) return ZV_ERR_NO_TIMER;
  if (t->paused) return 0;
  zvTimeVal now;
  GetSystemTime(&now);
  SubtractTimeVal(&now, &t->start);
  AddTimeVal(&t->accumulated, &now);
  t->start = zvTimeVal{0, 0};
  t->paused = 1;
  return 0;
}

VmCommandResult SystemResumeTimer(VmThread* L) {
  zvTimer* t = CheckTimerArg(L, 1, 1);
  if (t == nullptr) return ZV_ERR_NO_TIMER;
  if (!t->paused) return 0;
  t->paused = 0;
  GetSystemTime(&t->start);
  return 0;
}

// Starts the timer of the id from zero, appending a new one when there is
// none. The second argument is accepted and not used.
VmCommandResult SystemStartTimer(VmThread* L) {
  CheckArgCount(L, 1, 2);
  int32_t id = CheckIntArg(L, 1);
  zvTimer* t = FindTimer(id);
  if (t == nullptr) {
    t = static_cast<zvTimer*>(std::calloc(1, sizeof(zvTimer)));
    if (t == nullptr) return ZV_ERR_OUT_OF_MEMORY;
    t->id = id;
    zvTimer** tail = &TimerList;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = t;
  }
  RestartTimer(t);
  return 0;
}

VmCommandResult SystemStopTimer(VmThread* L) {
  zvTimer* t = CheckTimerArg(L, 1, 1);
  if (t == nullptr) return ZV_ERR_NO_TIMER;
  zvTimer** link = &TimerList;
  while (*link != t) link = &(*link)->next;
  *link = t->next;
  std::free(t);
  return 0;
}
