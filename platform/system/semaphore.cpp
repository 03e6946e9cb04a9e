// Semaphores as recursive mutexes.
#include "platform/system/semaphore.h"

#include <mutex>
#include <new>

struct zvSemaphore {
  std::recursive_mutex mutex;
};

// Returns null instead of throwing when out of memory; the holding thread may lock again and must
// unlock as often.
zvSemaphore* CreateSemaphore() { return new (std::nothrow) zvSemaphore; }

void DeleteSemaphore(zvSemaphore* s) { delete s; }

void LockSemaphore(zvSemaphore* s) { s->mutex.lock(); }

void UnlockSemaphore(zvSemaphore* s) { s->mutex.unlock(); }
