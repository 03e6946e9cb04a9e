// Descriptors of locked objects.
#include "player/platform/lock_descriptor.h"

#include <fcntl.h>

#include "player/platform/locks.h"

// Duplicates the lock's descriptor with close-on-exec set; -1 when lock is null or fcntl fails.
int CopyLockDescriptor(const zvLock* lock) { return lock != nullptr ? fcntl(lock->fd, F_DUPFD_CLOEXEC, 0) : -1; }
