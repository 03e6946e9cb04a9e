// Interval and time-out timer requests over the clock seam.
#include "player/platform/system/timer_requests.h"

#include "player/platform/system/clock.h"
#include "player/platform/system/memory.h"
#include "player/platform/system/signals.h"

zvTimerRequest* TimerRequestList = nullptr;
int TimerSignal = -1;

static int64_t DueUs(const zvTimerRequest* r) { return TimeValToUs(&r->due); }

static int Completed(const zvTimerRequest* r) { return DueUs(r) <= ClockNowUs(); }

// New requests go to the tail, which keeps the list in creation order. The first due moment is one
// period from now: ms 250 at now 1000000 us gives a due time of 1250000 us.
static int AddTimerRequest(int kind, int32_t id, int32_t ms) {
  zvTimerRequest* r = static_cast<zvTimerRequest*>(AllocateZeroedMemory(sizeof(zvTimerRequest)));
  if (r == nullptr) return 1000;
  zvTimerRequest** tail = &TimerRequestList;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = r;
  r->kind = kind;
  r->id = id;
  r->period = TimeValFromMs(ms);
  r->due = TimeValFromUs(ClockNowUs() + TimeValToUs(&r->period));
  return 0;
}

// The node is unlinked by pointer, not by id, so another request with the same id stays in the
// list.
static void FreeTimerRequest(zvTimerRequest* node) {
  for (zvTimerRequest** link = &TimerRequestList; *link != nullptr; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      FreeMemory(node);
      return;
    }
  }
}

// Only the first request of that kind and id is removed; later duplicates with that id stay.
static void RemoveTimerRequest(int kind, int32_t id) {
  zvTimerRequest* r = FindTimerRequest(kind, id, nullptr);
  if (r != nullptr) FreeTimerRequest(r);
}

int ControlTimerRequest(int type, int32_t id, int32_t ms) {
  switch (type) {
    case ZV_TIMER_ADD_INTERVAL:
      return AddTimerRequest(ZV_TIMER_INTERVAL, id, ms);
    case ZV_TIMER_ADD_TIMEOUT:
      return AddTimerRequest(ZV_TIMER_TIMEOUT, id, ms);
    case ZV_TIMER_REMOVE_INTERVAL:
      RemoveTimerRequest(ZV_TIMER_INTERVAL, id);
      return 0;
    case ZV_TIMER_REMOVE_TIMEOUT:
      RemoveTimerRequest(ZV_TIMER_TIMEOUT, id);
      return 0;
    case ZV_TIMER_CHANGE_INTERVAL: {
      zvTimerRequest* r = FindTimerRequest(ZV_TIMER_INTERVAL, id, nullptr);
      // Only the period changes. The pending due time stays as it was, so the new period counts
      // from the next re-arm.
      if (r != nullptr) r->period = TimeValFromMs(ms);
      return 0;
    }
    default:
      return 0;
  }
}

zvTimerRequest* FindTimerRequest(int kind, int32_t id, zvTimerRequest** next) {
  for (zvTimerRequest* r = TimerRequestList; r != nullptr; r = r->next) {
    if (r->kind == kind && r->id == id) {
      if (next != nullptr) *next = r->next;
      return r;
    }
  }
  if (next != nullptr) *next = nullptr;
  return nullptr;
}

zvTimerRequest* PollTimerRequests(zvTimerRequest* node, int* kind, int32_t* id) {
  *kind = ZV_TIMER_NONE;
  if (node == nullptr) node = TimerRequestList;
  if (node == nullptr) return nullptr;
  // The successor is read before the node may be freed, so the caller can go on walking from the
  // returned pointer.
  zvTimerRequest* next = node->next;
  if (!Completed(node)) return next;
  *id = node->id;
  if (node->kind == ZV_TIMER_TIMEOUT) {
    *kind = ZV_TIMER_TIMEOUT;
    FreeTimerRequest(node);
    return next;
  }
  // The rhythm is kept without drift; a request that fell behind skips to
  // one period from now instead of firing for every period it missed.
  *kind = ZV_TIMER_INTERVAL;
  int64_t now = ClockNowUs();
  int64_t period = TimeValToUs(&node->period);
  // Example: due 1000 and period 100. Polled at 1050, the next due time is 1100. Polled at 1350,
  // 1100 has already passed, so the due time becomes 1450.
  int64_t due = DueUs(node) + period;
  if (due < now) due = now + period;
  node->due = TimeValFromUs(due);
  // Clearing signalled lets the event wait raise TimerSignal again for the next completion; a
  // time-out is freed instead.
  node->signalled = 0;
  return next;
}

int OpenTimerRequests() {
  // Closing first means a second open starts from an empty list and a fresh signal.
  CloseTimerRequests();
  TimerSignal = AllocSignal(-1);
  return TimerSignal < 0 ? 1301 : 0;
}

void CloseTimerRequests() {
  while (TimerRequestList != nullptr) {
    zvTimerRequest* r = TimerRequestList;
    TimerRequestList = r->next;
    FreeMemory(r);
  }
  if (TimerSignal >= 0) FreeSignal(TimerSignal);
  TimerSignal = -1;
}

int64_t RaiseCompletedTimerRequests(int64_t nowUs) {
  int64_t earliest = ZV_NO_DEADLINE;
  bool completed = false;
  for (zvTimerRequest* r = TimerRequestList; r != nullptr; r = r->next) {
    // A request that has been raised but not yet collected by PollTimerRequests is skipped. It
    // counts neither for raising nor for the earliest due time, so each completion raises the
    // signal once.
    if (r->signalled) continue;
    int64_t due = DueUs(r);
    if (due <= nowUs) {
      r->signalled = 1;
      completed = true;
    } else if (due < earliest) {
      earliest = due;
    }
  }
  // One signal bit covers every request that completed in this pass; the dispatcher finds out
  // which ones by polling.
  if (completed && TimerSignal >= 0) SignalMainTask(1u << TimerSignal);
  return earliest;
}
