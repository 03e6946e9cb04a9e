// The input event queue.
#include "player/event_queue.h"

#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "player/broker.h"
#include "platform/system/system_time.h"

// Every function tests entries for null first, so calls before CreateEventQueue or after
// FreeEventQueue do nothing.
zvEventQueue EventQueue = {nullptr, 0, nullptr, 0};

int CreateEventQueue() {
  // Any earlier queue is released first, so a second create does not leak and always starts empty.
  FreeEventQueue();
  EventQueue.entries = static_cast<zvInputEvent*>(std::calloc(ZV_EVENT_QUEUE_SIZE, sizeof(zvInputEvent)));
  // With nothrow a failed allocation yields null and becomes ZV_ERR_OUT_OF_MEMORY instead of an
  // exception.
  EventQueue.lock = new (std::nothrow) std::recursive_mutex;
  EventQueue.count = 0;
  EventQueue.head = 0;
  if (EventQueue.entries == nullptr || EventQueue.lock == nullptr) {
    // One of the two allocations may have succeeded, and FreeEventQueue releases it; free and
    // delete do nothing on null.
    FreeEventQueue();
    return ZV_ERR_OUT_OF_MEMORY;
  }
  return 0;
}

void FreeEventQueue() {
  std::free(EventQueue.entries);
  delete EventQueue.lock;
  EventQueue = zvEventQueue{nullptr, 0, nullptr, 0};
}

void QueueEvent(int32_t type, int32_t a, int32_t b, int32_t c) {
  if (EventQueue.entries == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(*EventQueue.lock);
  // A full queue drops the new event and keeps the older ones.
  if (EventQueue.count >= ZV_EVENT_QUEUE_SIZE) return;
  // Entries are compacted only when the tail reaches the array's end. For example, with head 250
  // and count 6 the six entries move to 0..5 and the new one goes to 6.
  if (EventQueue.head + EventQueue.count == ZV_EVENT_QUEUE_SIZE) {
    std::memmove(EventQueue.entries, EventQueue.entries + EventQueue.head,
                 size_t(EventQueue.count) * sizeof(zvInputEvent));
    EventQueue.head = 0;
  }
  zvInputEvent* e = &EventQueue.entries[EventQueue.head + EventQueue.count++];
  zvTimeVal now;
  GetSystemTime(&now);
  *e = zvInputEvent{type, a, b, c, now.seconds, now.microseconds};
}

int ReadQueuedEvent(VmThread* L, int i, zvInputEvent* out) {
  // i is checked against the array bounds and the live count, and is relative to head.
  if (EventQueue.entries == nullptr || i < 0 || i > ZV_EVENT_QUEUE_SIZE - 1 || i >= EventQueue.count) return 0;
  const zvInputEvent* e = &EventQueue.entries[EventQueue.head + i];
  std::memset(out, 0, sizeof *out);
  out->type = e->type;
  // For other types a, b and c stay 0 from the memset.
  if (e->type == ZV_EVENT_LEFT_MOUSE || e->type == ZV_EVENT_RIGHT_MOUSE || e->type == ZV_EVENT_KEY) {
    out->a = e->a;
    out->b = e->b;
    out->c = e->c;
  }
  out->seconds = e->seconds;
  out->microseconds = e->microseconds;
  return i + 1;
}

static void RemovePrefix(int i) {
  // -1 and 255 empty the queue whatever its count.
  if (i == -1 || i == ZV_EVENT_QUEUE_SIZE - 1) {
    EventQueue.count = 0;
    EventQueue.head = 0;
    return;
  }
  // Other negatives and any value above 254 leave the queue unchanged.
  if (i < 0 || i > ZV_EVENT_QUEUE_SIZE - 2) return;
  // For example, with head 3 and count 5, i = 1 drops two entries, leaving head 5 and count 3.
  int left = EventQueue.count - i - 1;
  if (left <= 0) {
    EventQueue.count = 0;
    EventQueue.head = 0;
    return;
  }
  EventQueue.head += i + 1;
  EventQueue.count = left;
}

void RemoveQueuedEvents(VmThread* L, int i, int takeLock) {
  if (EventQueue.entries == nullptr) return;
  // Callers that already hold the lock pass 0.
  if (takeLock) {
    std::lock_guard<std::recursive_mutex> guard(*EventQueue.lock);
    RemovePrefix(i);
  } else {
    RemovePrefix(i);
  }
}

void ExpireQueuedEvents() {
  if (EventQueue.entries == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(*EventQueue.lock);
  zvTimeVal now;
  GetSystemTime(&now);
  // Entries are in arrival order, so the highest index past the time-out marks the prefix to drop.
  // For example, ages of 900, 700 and 300 ms with a 500 ms time-out give newest = 1, and entries 0
  // and 1 are removed.
  int newest = -1;
  for (int i = 0; i < EventQueue.count; i++) {
    const zvInputEvent* e = &EventQueue.entries[EventQueue.head + i];
    zvTimeVal stamp{e->seconds, e->microseconds};
    if (TimeValDiffMs(&now, &stamp) > zvBroker.EventTimeout) newest = i;
  }
  if (newest >= 0) RemovePrefix(newest);
}
