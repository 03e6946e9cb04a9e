// Sound events: two fixed blocks of messages, a free list per sender and
// one first-in first-out port, all under one short lock.
#include "platform/audio/sound_events.h"

#include <mutex>

#include "platform/system/signals.h"
#include "platform/system/waits.h"

namespace {

// sender records which free list the message goes back to once it has been fetched.
struct zvSoundEventMessage {
  zvSoundEventMessage* next;
  int32_t sender;
  int32_t type, id, time, starts;
};

std::mutex PortLock;
// Fixed storage for each sender's messages, so posting never allocates.
zvSoundEventMessage Blocks[2][ZV_SOUND_EVENT_POOL];
zvSoundEventMessage* FreeLists[2] = {nullptr, nullptr};
zvSoundEventMessage* PortHead = nullptr;
zvSoundEventMessage* PortTail = nullptr;
bool PoolsOpen = false;
// Raised with every message, so that an event wait wakes for it.
int PortSignal = -1;

}  // namespace

void OpenSoundEventPools() {
  std::lock_guard<std::mutex> hold(PortLock);
  for (int s = 0; s < 2; s++) {
    FreeLists[s] = nullptr;
    // Filling from the last message to the first leaves Blocks[s][0] at the head of the list.
    for (int i = ZV_SOUND_EVENT_POOL - 1; i >= 0; i--) {
      Blocks[s][i] = {FreeLists[s], s, 0, 0, 0, 0};
      FreeLists[s] = &Blocks[s][i];
    }
  }
  // Waiting messages are simply dropped, since the free lists have just been rebuilt from the full
  // blocks.
  PortHead = PortTail = nullptr;
  PoolsOpen = true;
  // The signal is made on the first open only and kept across reopenings until the pools are
  // closed.
  if (PortSignal < 0) {
    PortSignal = AllocSignal(-1);
    if (PortSignal >= 0) AddWaitSource(1u << PortSignal);
  }
}

void CloseSoundEventPools() {
  std::lock_guard<std::mutex> hold(PortLock);
  // With both lists empty and PoolsOpen false, every post returns 0.
  FreeLists[0] = FreeLists[1] = nullptr;
  PortHead = PortTail = nullptr;
  PoolsOpen = false;
  if (PortSignal >= 0) {
    RemoveWaitSource(1u << PortSignal);
    FreeSignal(PortSignal);
    PortSignal = -1;
  }
}

int PostSoundEvent(int32_t sender, int32_t type, int32_t id, int32_t time, int32_t starts) {
  // sender is checked before it indexes FreeLists.
  if (sender != ZV_EVENTS_FROM_HOOK && sender != ZV_EVENTS_FROM_TASK) return 0;
  std::lock_guard<std::mutex> hold(PortLock);
  zvSoundEventMessage* m = FreeLists[sender];
  if (!PoolsOpen || m == nullptr) return 0;
  FreeLists[sender] = m->next;
  m->next = nullptr;
  m->type = type;
  m->id = id;
  m->time = time;
  m->starts = starts;
  // Appends at the tail so that fetches come out oldest first.
  if (PortTail != nullptr) {
    PortTail->next = m;
  } else {
    PortHead = m;
  }
  PortTail = m;
  // The main task is signalled after the message is queued, while the lock is still held.
  if (PortSignal >= 0) SignalMainTask(1u << PortSignal);
  return 1;
}

int FetchSoundEvent(int32_t* type, int32_t* a, int32_t* b, int32_t* c) {
  std::lock_guard<std::mutex> hold(PortLock);
  zvSoundEventMessage* m = PortHead;
  if (m == nullptr) return 0;
  PortHead = m->next;
  // Resets the tail of an emptied queue so that the next post sets the head.
  if (PortHead == nullptr) PortTail = nullptr;
  *type = m->type;
  *a = m->id;
  *b = m->time;
  *c = m->starts;
  // The message goes back to its own sender's list, so one sender cannot use up the other's pool.
  m->next = FreeLists[m->sender];
  FreeLists[m->sender] = m;
  return 1;
}
