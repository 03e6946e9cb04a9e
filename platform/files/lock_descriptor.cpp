// Descriptors of locked objects.
#include "platform/files/lock_descriptor.h"

#include <fcntl.h>

#include "platform/files/locks.h"

// Duplicates at the lowest free number with close-on-exec set; NULL gives -1.
int CopyLockDescriptor(const zvLock* lock) { return lock != nullptr ? fcntl(lock->fd, F_DUPFD_CLOEXEC, 0) : -1; }
