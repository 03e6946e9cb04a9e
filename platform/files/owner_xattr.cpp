// Extended attributes of objects whose mode keeps their owner out.
#include "platform/files/owner_xattr.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

// Grants the owner's bits of want on path for one access when the object is
// ours and lacks them; *restored receives the mode to put back. False when
// there is nothing this process may grant.
static bool GrantOwnerBits(const char* path, const struct stat* st, mode_t want, mode_t* restored) {
  if (st->st_uid != geteuid() || (st->st_mode & want) == want) return false;
  *restored = st->st_mode & 07777;
  return chmod(path, *restored | want) == 0;
}

static void RestoreMode(const char* path, mode_t mode) {
  int saved = errno;
  chmod(path, mode);
  errno = saved;
}

ssize_t ReadOwnerXattr(const char* path, const char* name, void* value, size_t size) {
  ssize_t n = getxattr(path, name, value, size);
  if (n >= 0 || errno != EACCES) return n;
  struct stat st;
  mode_t mode;
  if (stat(path, &st) != 0 || !GrantOwnerBits(path, &st, S_IRUSR, &mode)) {
    errno = EACCES;
    return -1;
  }
  n = getxattr(path, name, value, size);
  RestoreMode(path, mode);
  return n;
}

static bool WriteXattr(const char* pinned, const char* name, const void* value, size_t size) {
  if (value != nullptr) return setxattr(pinned, name, value, size, 0) == 0;
  if (removexattr(pinned, name) == 0) return true;
  return errno == ENODATA || errno == ENOTSUP;
}

bool WriteOwnerXattr(const char* pinned, const struct stat* st, const char* name, const void* value, size_t size) {
  if (WriteXattr(pinned, name, value, size)) return true;
  mode_t mode;
  if (errno != EACCES || !GrantOwnerBits(pinned, st, S_IRUSR | S_IWUSR, &mode)) return false;
  bool ok = WriteXattr(pinned, name, value, size);
  RestoreMode(pinned, mode);
  return ok;
}
