// Volume space through statvfs: blocks in use and blocks available, each
// times the fragment size, as unsigned 64-bit products.
#include "platform/files/volumes.h"

#include <sys/statvfs.h>

#include "base/error_codes.h"
#include "platform/files/locks.h"

int32_t GetVolumeSpace(const char* path, double* freeBytes, double* usedBytes) {
  zvLock* lock = LockPath(path, 0);
  if (lock == nullptr) return ZV_ERR_LOCK_DIRECTORY;
  struct statvfs vs;
  int failed = fstatvfs(lock->fd, &vs);
  UnlockPath(lock);
  if (failed != 0) return ZV_ERR_LOCK_DIRECTORY;
  uint64_t blockSize = vs.f_frsize != 0 ? vs.f_frsize : vs.f_bsize;
  uint64_t inUse = vs.f_blocks >= vs.f_bfree ? uint64_t(vs.f_blocks - vs.f_bfree) : 0;
  *usedBytes = double(inUse * blockSize);
  *freeBytes = double(uint64_t(vs.f_bavail) * blockSize);
  return 0;
}
