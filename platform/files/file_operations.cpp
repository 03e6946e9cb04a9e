// Deleting, renaming and making directories on the host.
#include "platform/files/file_operations.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/error_codes.h"
#include "platform/files/assigns.h"
#include "platform/files/protection.h"

bool DeletePath(const char* path) {
  char host[ZV_HOST_PATH_SIZE];
  struct stat st;
  if (!ResolveAssignPath(path, host, sizeof host) || lstat(host, &st) != 0) return false;
  if (!S_ISLNK(st.st_mode) && (ReadHostProtection(host, st.st_mode) & ZV_PROT_DELETE)) return false;
  return unlinkat(AT_FDCWD, host, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

// renameat2 through the system call, which every C library reaches.
static int RenameNoReplace(const char* from, const char* to) {
  return int(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
}

bool RenamePath(const char* oldPath, const char* newPath) {
  char from[ZV_HOST_PATH_SIZE], to[ZV_HOST_PATH_SIZE];
  if (!ResolveAssignPath(oldPath, from, sizeof from) || !ResolveAssignPath(newPath, to, sizeof to)) return false;
  if (RenameNoReplace(from, to) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link cannot replace
  // anything either, so files move by link and unlink; others are checked first.
  struct stat st;
  if (lstat(from, &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (link(from, to) != 0) return false;
    return unlink(from) == 0;
  }
  struct stat existing;
  if (lstat(to, &existing) == 0 || errno != ENOENT) return false;
  return rename(from, to) == 0;
}

int32_t CreateDirectory(const char* path, mode_t mode) {
  char host[ZV_HOST_PATH_SIZE];
  if (!ResolveAssignPath(path, host, sizeof host) || mkdir(host, mode) != 0) return ZV_ERR_CANNOT_MAKE_DIRECTORY;
  return 0;
}

bool HostCanHoldPath(const char* path) {
  char host[ZV_HOST_PATH_SIZE];
  if (!ResolveAssignPath(path, host, sizeof host)) return false;
  for (const char* p = host; *p != '\0';) {
    size_t n = std::strcspn(p, "/");
    if (n > NAME_MAX) return false;
    p += n;
    if (*p == '/') p++;
  }
  return true;
}
