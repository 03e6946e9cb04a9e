// Locks over O_PATH descriptors, the list of live locks that keeps shared
// and exclusive locks apart, and the current directory.
#include "platform/files/locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/error_codes.h"
#include "base/owned_descriptor.h"
#include "base/owned_memory.h"
#include "platform/files/assigns.h"

static zvLock* LiveLocks;
static std::mutex LiveLocksMutex;
static zvLock* CurrentDirLock;  // the lock made current, owned by the current directory

static bool Conflicts(const zvLock* held, dev_t device, ino_t inode, int32_t access) {
  if (held->device != device || held->inode != inode) return false;
  return access == ZV_ACCESS_WRITE || held->access == ZV_ACCESS_WRITE;
}

static zvLock* LockHostObject(const char* host, int32_t access) {
  int descriptor;
  do descriptor = open(host, O_PATH | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return nullptr;
  zvOwnedDescriptor fd(descriptor);
  struct stat st, link;
  zvOwnedMemory<zvLock> lock(fstat(fd.get(), &st) == 0 ? static_cast<zvLock*>(std::calloc(1, sizeof(zvLock))) : nullptr);
  if (lock == nullptr) return nullptr;
  lock->access = access;
  // The name is looked at after the open: one that no longer names what was
  // opened (a link put in its place, or taken away, in between) counts as a
  // link too, so that nothing reached through one is ever taken for the
  // object the name stands for.
  bool named = lstat(host, &link) == 0 && !S_ISLNK(link.st_mode) && link.st_dev == st.st_dev && link.st_ino == st.st_ino;
  lock->viaLink = named ? 0 : 1;
  lock->device = st.st_dev;
  lock->inode = st.st_ino;
  std::lock_guard<std::mutex> guard(LiveLocksMutex);
  for (const zvLock* held = LiveLocks; held != nullptr; held = held->next) {
    if (Conflicts(held, st.st_dev, st.st_ino, access)) {
      errno = EBUSY;
      return nullptr;
    }
  }
  lock->fd = fd.release();
  lock->next = LiveLocks;
  LiveLocks = lock.get();
  return lock.release();
}

zvLock* LockPath(const char* path, int32_t mode) {
  char host[ZV_HOST_PATH_SIZE];
  if (path == nullptr || !ResolveAssignPath(path, host, sizeof host)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  int32_t access = mode == 0 ? ZV_ACCESS_READ : mode == 1 ? ZV_ACCESS_WRITE : mode;
  return LockHostObject(host, access);
}

void UnlockPath(zvLock* lock) {
  if (lock == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(LiveLocksMutex);
    for (zvLock** p = &LiveLocks; *p != nullptr; p = &(*p)->next) {
      if (*p == lock) {
        *p = lock->next;
        break;
      }
    }
  }
  close(lock->fd);
  std::free(lock);
}

// True when the lock names the directory that is current on the host.
static bool IsHostCurrentDir(const zvLock* lock) {
  struct stat st;
  return stat(".", &st) == 0 && st.st_dev == lock->device && st.st_ino == lock->inode;
}

zvLock* ChangeCurrentDir(zvLock* lock) {
  // A current directory changed behind our back no longer holds our lock.
  if (CurrentDirLock != nullptr && !IsHostCurrentDir(CurrentDirLock)) {
    UnlockPath(CurrentDirLock);
    CurrentDirLock = nullptr;
  }
  zvLock* previous = CurrentDirLock != nullptr ? CurrentDirLock : LockHostObject(".", ZV_ACCESS_READ);
  if (previous == nullptr) return nullptr;
  if (lock != nullptr && fchdir(lock->fd) != 0) {
    if (previous != CurrentDirLock) UnlockPath(previous);
    return nullptr;
  }
  CurrentDirLock = lock;
  return previous;
}

bool IsAbsentError(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

void DescriptorPath(int fd, char* buffer, size_t size) { std::snprintf(buffer, size, "/proc/self/fd/%d", fd); }

int PinHostObject(const char* hostPath, char* pinned, struct stat* st) {
  int descriptor;
  do descriptor = open(hostPath, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  zvOwnedDescriptor fd(descriptor);
  if (fstat(fd.get(), st) != 0 || S_ISLNK(st->st_mode)) return -1;
  DescriptorPath(fd.get(), pinned, ZV_DESCRIPTOR_PATH_SIZE);
  return fd.release();
}

// The path of an open descriptor as the host names it.
static bool DescriptorName(int fd, char* buffer, size_t size) {
  if (size == 0) return false;
  buffer[0] = '\0';
  char link[ZV_DESCRIPTOR_PATH_SIZE];
  DescriptorPath(fd, link, sizeof link);
  char name[ZV_HOST_PATH_SIZE];
  ssize_t n = readlink(link, name, sizeof name);
  if (n <= 0 || size_t(n) >= sizeof name || size_t(n) >= size) return false;
  std::memcpy(buffer, name, size_t(n));
  buffer[n] = '\0';
  return true;
}

bool GetLockName(const zvLock* lock, char* buffer, size_t size) {
  return lock != nullptr && DescriptorName(lock->fd, buffer, size);
}

int32_t ExpandPathName(const char* path, char* buffer, size_t size) {
  zvLock* lock = LockPath(path, 0);
  if (lock == nullptr) return ZV_ERR_LOCK_DIRECTORY;
  bool fits = GetLockName(lock, buffer, size);
  UnlockPath(lock);
  return fits ? 0 : ZV_ERR_OUT_OF_MEMORY;
}

bool GetFileFullName(const char* file, char* buffer, size_t size) {
  char host[ZV_HOST_PATH_SIZE];
  if (file == nullptr || !ResolveAssignPath(file, host, sizeof host)) return false;
  int fd;
  do fd = open(host, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && DescriptorName(fd, buffer, size);
  close(fd);
  return ok;
}
