// Interval and time-out timer requests over the clock seam.
//
// Beside the list in creation order, every request stands in one of three
// queues (binary heaps that know each request's place, so that any request
// leaves its queue in logarithmic time):
// - waiting: not yet found complete, earliest due time first;
// - ready: complete, at or after the walk's threshold, earliest created first;
// - behind: complete, before the threshold (the walk has passed them),
//   latest created first.
// The threshold is the creation order of the request a poll starts at: it
// grows along a walk and drops back when the next walk starts at the first
// request, moving requests between ready and behind as it crosses them.
// Polling then takes the top of ready, which is the request a walk polling
// each request in turn would find complete next.
#include "platform/system/timer_requests.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "base/error_codes.h"
#include "platform/system/clock.h"
#include "platform/system/memory.h"
#include "platform/system/signals.h"

zvTimerRequest* TimerRequestList = nullptr;
int TimerSignal = -1;

namespace {

enum zvQueueKind : int32_t { QUEUE_WAITING = 0, QUEUE_READY = 1, QUEUE_BEHIND = 2, QUEUE_COUNT = 3 };

struct zvTimerQueue {
  zvTimerRequest** items;
  int32_t count;
};

zvTimerRequest* ListTail = nullptr;
int32_t RequestCount = 0, QueueCapacity = 0;
zvTimerQueue Queues[QUEUE_COUNT] = {};
uint64_t NextOrder = 1;
uint64_t Threshold = 0;
// Completed requests found since TimerSignal was last raised are those of
// the current epoch.
uint64_t Epoch = 1;
int32_t UnsignalledCount = 0;
// The first request of each kind and id; later ones follow through sameNext.
std::unordered_map<uint64_t, zvTimerRequest*>* Index = nullptr;

uint64_t IndexKey(int kind, int32_t id) { return (uint64_t)(uint32_t)kind << 32 | (uint32_t)id; }

int64_t DueUs(const zvTimerRequest* r) { return TimeValToUs(&r->due); }

// Whether a goes before b in the queue.
bool Before(int32_t queue, const zvTimerRequest* a, const zvTimerRequest* b) {
  switch (queue) {
    case QUEUE_WAITING: {
      int64_t da = DueUs(a), db = DueUs(b);
      return da != db ? da < db : a->order < b->order;
    }
    case QUEUE_READY: return a->order < b->order;
    default: return a->order > b->order;
  }
}

void Place(zvTimerQueue* q, int32_t slot, zvTimerRequest* r) {
  q->items[slot] = r;
  r->slot = slot;
}

void SiftUp(int32_t queue, int32_t slot) {
  zvTimerQueue* q = &Queues[queue];
  zvTimerRequest* r = q->items[slot];
  while (slot > 0) {
    int32_t parent = (slot - 1) / 2;
    if (!Before(queue, r, q->items[parent])) break;
    Place(q, slot, q->items[parent]);
    slot = parent;
  }
  Place(q, slot, r);
}

void SiftDown(int32_t queue, int32_t slot) {
  zvTimerQueue* q = &Queues[queue];
  zvTimerRequest* r = q->items[slot];
  for (;;) {
    int32_t child = 2 * slot + 1;
    if (child >= q->count) break;
    if (child + 1 < q->count && Before(queue, q->items[child + 1], q->items[child])) child++;
    if (!Before(queue, q->items[child], r)) break;
    Place(q, slot, q->items[child]);
    slot = child;
  }
  Place(q, slot, r);
}

// The queues have room for every request: capacity is made when a request
// is added, so moving one between queues never allocates.
void Enqueue(int32_t queue, zvTimerRequest* r) {
  zvTimerQueue* q = &Queues[queue];
  r->queue = queue;
  Place(q, q->count++, r);
  SiftUp(queue, r->slot);
}

void Dequeue(zvTimerRequest* r) {
  zvTimerQueue* q = &Queues[r->queue];
  int32_t slot = r->slot;
  zvTimerRequest* last = q->items[--q->count];
  if (slot == q->count) return;
  Place(q, slot, last);
  SiftDown(r->queue, slot);
  if (q->items[slot] == last) SiftUp(r->queue, slot);
}

zvTimerRequest* Top(int32_t queue) { return Queues[queue].count > 0 ? Queues[queue].items[0] : nullptr; }

bool GrowQueues(int32_t wanted) {
  if (wanted <= QueueCapacity) return true;
  int64_t capacity = QueueCapacity < 16 ? 16 : (int64_t)QueueCapacity * 2;
  if (capacity > INT32_MAX / 2) capacity = INT32_MAX / 2;
  if (capacity < wanted) return false;
  for (zvTimerQueue& q : Queues) {
    zvTimerRequest** items = static_cast<zvTimerRequest**>(AllocateMemory((size_t)capacity * sizeof *items));
    if (items == nullptr) return false;
    if (q.count > 0) std::memcpy(items, q.items, (size_t)q.count * sizeof *items);
    FreeMemory(q.items);
    q.items = items;
  }
  QueueCapacity = (int32_t)capacity;
  return true;
}

// A request found complete: ready or behind by the threshold, and one the
// signal has not yet told of.
void MarkCompleted(zvTimerRequest* r) {
  Dequeue(r);
  r->epoch = Epoch;
  UnsignalledCount++;
  Enqueue(r->order >= Threshold ? QUEUE_READY : QUEUE_BEHIND, r);
}

// Every waiting request due by now is complete; how many were.
int32_t CollectCompleted(int64_t nowUs) {
  int32_t found = 0;
  for (zvTimerRequest* r = Top(QUEUE_WAITING); r != nullptr && DueUs(r) <= nowUs; r = Top(QUEUE_WAITING)) {
    MarkCompleted(r);
    found++;
  }
  return found;
}

void LeaveCompleted(zvTimerRequest* r) {
  if (r->queue != QUEUE_WAITING && r->epoch == Epoch) UnsignalledCount--;
  Dequeue(r);
}

void MoveThreshold(uint64_t threshold) {
  for (zvTimerRequest* r = Top(QUEUE_READY); r != nullptr && r->order < threshold; r = Top(QUEUE_READY)) {
    Dequeue(r);
    Enqueue(QUEUE_BEHIND, r);
  }
  for (zvTimerRequest* r = Top(QUEUE_BEHIND); r != nullptr && r->order >= threshold; r = Top(QUEUE_BEHIND)) {
    Dequeue(r);
    Enqueue(QUEUE_READY, r);
  }
  Threshold = threshold;
}

int AddTimerRequest(int kind, int32_t id, int32_t ms) {
  if (RequestCount == INT32_MAX || !GrowQueues(RequestCount + 1)) return ZV_ERR_OUT_OF_MEMORY;
  zvTimerRequest* r = static_cast<zvTimerRequest*>(AllocateZeroedMemory(sizeof(zvTimerRequest)));
  if (r == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  zvTimerRequest** first = nullptr;
  try {
    if (Index == nullptr) Index = new std::unordered_map<uint64_t, zvTimerRequest*>();
    first = &(*Index)[IndexKey(kind, id)];
  } catch (const std::bad_alloc&) {
    FreeMemory(r);
    return ZV_ERR_OUT_OF_MEMORY;
  }
  zvTimerRequest** same = first;
  while (*same != nullptr) same = &(*same)->sameNext;
  *same = r;
  r->previous = ListTail;
  if (ListTail != nullptr) ListTail->next = r;
  else TimerRequestList = r;
  ListTail = r;
  RequestCount++;
  r->kind = kind;
  r->id = id;
  r->order = NextOrder++;
  r->period = TimeValFromMs(ms);
  r->due = TimeValFromUs(ClockNowUs() + TimeValToUs(&r->period));
  Enqueue(QUEUE_WAITING, r);
  return 0;
}

void FreeTimerRequest(zvTimerRequest* node) {
  LeaveCompleted(node);
  auto found = Index->find(IndexKey(node->kind, node->id));
  zvTimerRequest** same = &found->second;
  while (*same != node) same = &(*same)->sameNext;
  *same = node->sameNext;
  if (found->second == nullptr) Index->erase(found);
  if (node->previous != nullptr) node->previous->next = node->next;
  else TimerRequestList = node->next;
  if (node->next != nullptr) node->next->previous = node->previous;
  else ListTail = node->previous;
  RequestCount--;
  FreeMemory(node);
}

void RemoveTimerRequest(int kind, int32_t id) {
  zvTimerRequest* r = FindTimerRequest(kind, id, nullptr);
  if (r != nullptr) FreeTimerRequest(r);
}

}  // namespace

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
      if (r != nullptr) r->period = TimeValFromMs(ms);
      return 0;
    }
    default:
      return 0;
  }
}

zvTimerRequest* FindTimerRequest(int kind, int32_t id, zvTimerRequest** next) {
  zvTimerRequest* r = nullptr;
  if (Index != nullptr) {
    auto found = Index->find(IndexKey(kind, id));
    if (found != Index->end()) r = found->second;
  }
  if (next != nullptr) *next = r != nullptr ? r->next : nullptr;
  return r;
}

zvTimerRequest* PollTimerRequests(zvTimerRequest* node, int* kind, int32_t* id) {
  *kind = ZV_TIMER_NONE;
  if (node == nullptr) node = TimerRequestList;
  if (node == nullptr) return nullptr;
  MoveThreshold(node->order);
  int64_t now = ClockNowUs();
  CollectCompleted(now);
  zvTimerRequest* r = Top(QUEUE_READY);
  if (r == nullptr) return nullptr;
  zvTimerRequest* next = r->next;
  *id = r->id;
  if (r->kind == ZV_TIMER_TIMEOUT) {
    *kind = ZV_TIMER_TIMEOUT;
    FreeTimerRequest(r);
    return next;
  }
  // The rhythm is kept without drift; a request that fell behind skips to
  // one period from now instead of firing for every period it missed.
  *kind = ZV_TIMER_INTERVAL;
  int64_t period = TimeValToUs(&r->period);
  int64_t due = DueUs(r) + period;
  if (due < now) due = now + period;
  r->due = TimeValFromUs(due);
  LeaveCompleted(r);
  Enqueue(QUEUE_WAITING, r);
  return next;
}

int OpenTimerRequests() {
  CloseTimerRequests();
  TimerSignal = AllocSignal(-1);
  return TimerSignal < 0 ? ZV_ERR_MESSAGE_PORT : 0;
}

void CloseTimerRequests() {
  while (TimerRequestList != nullptr) {
    zvTimerRequest* r = TimerRequestList;
    TimerRequestList = r->next;
    FreeMemory(r);
  }
  ListTail = nullptr;
  RequestCount = 0;
  for (zvTimerQueue& q : Queues) {
    FreeMemory(q.items);
    q = {};
  }
  QueueCapacity = 0;
  delete Index;
  Index = nullptr;
  Threshold = 0;
  UnsignalledCount = 0;
  if (TimerSignal >= 0) FreeSignal(TimerSignal);
  TimerSignal = -1;
}

int64_t RaiseCompletedTimerRequests(int64_t nowUs) {
  CollectCompleted(nowUs);
  if (UnsignalledCount > 0) {
    // Every completed request is told of now.
    Epoch++;
    UnsignalledCount = 0;
    if (TimerSignal >= 0) SignalMainTask(1u << TimerSignal);
  }
  zvTimerRequest* next = Top(QUEUE_WAITING);
  return next != nullptr ? DueUs(next) : ZV_NO_DEADLINE;
}
