// Directory scans over host directory streams.
#include "platform/files/directory_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_descriptor.h"
#include "base/owned_memory.h"
#include "platform/files/locks.h"
#include "platform/files/path_text.h"
#include "platform/system/error_args.h"

// Records the lock's full name as the error argument, or an empty text when the lock is NULL or
// its name does not fit, then passes code through.
static int32_t FailScan(const zvLock* lock, int32_t code) {
  char name[ZV_FULL_NAME_SIZE];
  if (!GetLockName(lock, name, sizeof name)) name[0] = '\0';
  SetErrorArgText(name);
  return code;
}

static uint32_t ClampSize(off_t size) { return uint64_t(size) > UINT32_MAX ? UINT32_MAX : uint32_t(size); }

int32_t BeginDirScan(const zvLock* lock, zvDirScan** scan) {
  *scan = nullptr;
  struct stat st;
  if (lock == nullptr || fstat(lock->fd, &st) != 0) return FailScan(lock, ZV_ERR_CANNOT_EXAMINE);
  if (!S_ISDIR(st.st_mode)) return FailScan(lock, ZV_ERR_NOT_A_DIRECTORY);
  zvOwnedMemory<zvDirScan> s(static_cast<zvDirScan*>(std::calloc(1, sizeof(zvDirScan))));
  if (s == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // The lock's descriptor is O_PATH, which cannot list entries, so the directory is opened again
  // through it as a readable descriptor for fdopendir.
  zvOwnedDescriptor fd(openat(lock->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  s->stream = fd.get() >= 0 ? fdopendir(fd.get()) : nullptr;
  if (s->stream == nullptr) return FailScan(lock, ZV_ERR_CANNOT_EXAMINE);
  fd.release();  // the stream closes it
  *scan = s.release();
  return 0;
}

bool NextDirEntry(const zvLock*, zvDirScan* scan, const char** name, int32_t* isDirectory, uint32_t* size) {
  for (;;) {
    // Cleared so that, after false, a caller can tell the end of the stream (errno still 0) from a
    // read error.
    errno = 0;
    dirent* e = readdir(scan->stream);
    if (e == nullptr) return false;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    int dir = dirfd(scan->stream);
    if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    scan->isLink = S_ISLNK(st.st_mode) ? 1 : 0;
    // Only a link to a regular file takes that file's size; isDirectory still comes from the
    // link's own status, so a link to a directory reports 0.
    if (scan->isLink) {
      struct stat target;
      bool file = fstatat(dir, e->d_name, &target, 0) == 0 && S_ISREG(target.st_mode);
      st.st_size = file ? target.st_size : 0;
    }
    // Names longer than 255 bytes are cut to fit and always terminated.
    std::strncpy(scan->name, e->d_name, sizeof scan->name - 1);
    scan->name[sizeof scan->name - 1] = '\0';
    if (name != nullptr) *name = scan->name;
    if (isDirectory != nullptr) *isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
    if (size != nullptr) *size = S_ISDIR(st.st_mode) ? 0 : ClampSize(st.st_size);
    return true;
  }
}

void EndDirScan(zvDirScan* scan) {
  if (scan == nullptr) return;
  // closedir also closes the descriptor that was handed to fdopendir.
  closedir(scan->stream);
  std::free(scan);
}
