// Descriptors of locked objects.
#include "player/platform/files/lock_descriptor.h"

#include <fcntl.h>

#include "player/platform/files/locks.h"

// A close-on-exec duplicate of the lock's descriptor, or -1 for a null lock or a failed fcntl.
int CopyLockDescriptor(const zvLock* lock) { return lock != nullptr ? fcntl(lock->fd, F_DUPFD_CLOEXEC, 0) : -1; }
