// A descriptor of a locked object that outlives the lock: how the directory
// that was current at start is kept for the shutdown (startDirFd).
#pragma once

struct zvLock;

// A new O_PATH descriptor of the locked object, owned by the caller, or -1.
int CopyLockDescriptor(const zvLock* lock);
