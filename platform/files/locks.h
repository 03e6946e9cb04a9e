// Locks: a held reference to a file or directory, and the current
// directory. A lock keeps the object it names (not its name): it follows the
// object through renames, and it names the target of a symbolic link.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// Lock modes as the file system takes them; LockPath maps 0 and 1 onto them.
enum { ZV_ACCESS_WRITE = -1, ZV_ACCESS_READ = -2 };

struct zvLock {
  zvLock* next;     // the live locks of the player
  int fd;           // an O_PATH descriptor of the object
  int32_t access;   // ZV_ACCESS_WRITE is exclusive, any other value shared
  int32_t viaLink;  // 1 when the path named a symbolic link (or no longer names the object)
  dev_t device;
  ino_t inode;
};

// Mode 0 asks for a shared lock, 1 for an exclusive one, any other value is
// passed on as the access mode. An exclusive lock is refused while any other
// lock of the object is held, a shared one while an exclusive lock is held.
// NULL when the path (assigns resolved) cannot be locked, with errno telling
// why: IsAbsentError for nothing there, EBUSY for a conflicting lock, or
// the host's reason (out of descriptors, no permission, ...).
zvLock* LockPath(const char* path, int32_t mode);
// Whether a failure's errno means that the path names nothing: no such
// object, a part of the path that is no directory, a name too long for the
// host, or a loop of symbolic links. Every other failure is an error.
bool IsAbsentError(int error);
void UnlockPath(zvLock* lock);

// A lock held by a scope: unlocked on every way out of it, unless release()
// hands it on first.
struct zvUnlockPath {
  void operator()(zvLock* lock) const { UnlockPath(lock); }
};
using zvOwnedLock = std::unique_ptr<zvLock, zvUnlockPath>;

// Makes the directory of lock current and returns the lock of the directory
// that was current, which the caller now owns (the lock made current belongs
// to the current directory until it is replaced). NULL makes no directory
// current: the host's stays where it is and only the lock is handed back.
// Returns NULL, changing nothing, when the lock cannot become current (not
// a directory) or the current directory cannot be locked.
zvLock* ChangeCurrentDir(zvLock* lock);

// The full name of the locked object: its absolute host path. False when it
// does not fit (buffer then empty).
bool GetLockName(const zvLock* lock, char* buffer, size_t size);
// The full name of path: 0, or 1043 when the path cannot be locked, or
// 1000 when the name does not fit (buffer then empty).
int32_t ExpandPathName(const char* path, char* buffer, size_t size);
// The full name of a file opened for reading; false when it cannot be opened
// (directories are no files) or the name does not fit.
bool GetFileFullName(const char* file, char* buffer, size_t size);

// The path through which an open descriptor's object is reached on the host
// ("/proc/self/fd/<fd>"), for calls that take a path; 64 bytes suffice.
enum { ZV_DESCRIPTOR_PATH_SIZE = 64 };
void DescriptorPath(int fd, char* buffer, size_t size);
// Opens the object at hostPath without following a final symbolic link and
// writes its descriptor path into pinned (ZV_DESCRIPTOR_PATH_SIZE bytes), so
// that later calls reach this object even if a link is put in its place.
// Returns the descriptor (the caller closes it), or -1 when the object
// cannot be opened or is itself a symbolic link. st receives its status.
int PinHostObject(const char* hostPath, char* pinned, struct stat* st);
