// The input event queue: 256 time-stamped entries that the event pump
// appends and the event dispatcher reads and removes, in arrival order.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/input/event_kinds.h"

struct VmThread;

struct zvInputEvent {
  int32_t type;
  int32_t a, b, c;  // mouse: x, y, pressed; key: pressed, qualifier, key id
  uint32_t seconds, microseconds;
};

enum { ZV_EVENT_QUEUE_SIZE = 256 };

// The valid entries are entries[head .. head + count - 1], oldest first:
// removing a prefix only moves head, and appending moves the entries to the
// front once the array's end is reached.
struct zvEventQueue {
  zvInputEvent* entries;  // ZV_EVENT_QUEUE_SIZE, zero-filled
  int count;
  std::recursive_mutex* lock;
  int head;
};

extern zvEventQueue EventQueue;

int CreateEventQueue();
void FreeEventQueue();
// Appends an entry stamped with the system time; dropped when the queue is full.
void QueueEvent(int32_t type, int32_t a, int32_t b, int32_t c);
// Copies entry i and returns i + 1, or returns 0 when there is no entry i.
// The caller holds EventQueue.lock.
int ReadQueuedEvent(VmThread* L, int i, zvInputEvent* out);
// Removes entries 0..i; i = -1 or 255 empties the queue.
void RemoveQueuedEvents(VmThread* L, int i, int takeLock);
// Drops the entries older than the event time-out (broker attribute 1).
void ExpireQueuedEvents();
