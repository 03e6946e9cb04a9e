// Replacement files: made exclusively beside their target, written through
// their own descriptor, renamed over the target only while their name is
// still theirs.
#include "player/platform/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "player/platform/files/assigns.h"

// Makes a new file in the folder with a name of the prefix and six hex
// digits of its own, created with the given modes (less the umask); its
// descriptor, or -1.
static int MakeUniqueFile(int directory, mode_t mode, char* name, size_t size) {
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; attempt < 100; attempt++) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint32_t n = uint32_t(now.tv_nsec) ^ (uint32_t(getpid()) << 12) ^ counter.fetch_add(0x9E37u);
    std::snprintf(name, size, "%s%06x", ZV_REPLACEMENT_PREFIX, unsigned(n & 0xFFFFFF));
    int fd;
    do fd = openat(directory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Opens the folder of a host path; its last part goes to leaf. -1 when the
// path names no file in a folder.
static int OpenFolderOf(const char* host, char* leaf, size_t size) {
  const char* slash = std::strrchr(host, '/');
  const char* last = slash == nullptr ? host : slash + 1;
  if (*last == '\0' || std::strlen(last) >= size) return -1;
  std::snprintf(leaf, size, "%s", last);
  char folder[ZV_HOST_PATH_SIZE];
  if (slash == nullptr) {
    std::snprintf(folder, sizeof folder, ".");
  } else {
    std::snprintf(folder, sizeof folder, "%.*s", int(slash == host ? 1 : slash - host), host);
  }
  int fd;
  do fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

static void Clear(zvReplacement* r) {
  r->file = nullptr;
  r->directory = -1;
  r->name[0] = r->target[0] = '\0';
}

bool CreateReplacementFile(const char* target, zvReplacement* r) {
  Clear(r);
  char host[ZV_HOST_PATH_SIZE];
  if (!ResolveAssignPath(target, host, sizeof host)) return false;
  r->directory = OpenFolderOf(host, r->target, sizeof r->target);
  if (r->directory < 0) return false;
  // A file that is replaced keeps its modes: the new one is made private and
  // then given them, before anything is written. A new target gets the
  // modes of any new file.
  struct stat old;
  bool replaces = fstatat(r->directory, r->target, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  int fd = MakeUniqueFile(r->directory, replaces ? 0600 : 0666, r->name, sizeof r->name);
  if (fd >= 0 && replaces && fchmod(fd, old.st_mode & 0777) != 0) {
    unlinkat(r->directory, r->name, 0);
    close(fd);
    fd = -1;
  }
  if (fd >= 0) r->file = WrapChunkFileDescriptor(fd);
  if (r->file == nullptr) {
    if (fd >= 0) unlinkat(r->directory, r->name, 0);
    close(r->directory);
    Clear(r);
    return false;
  }
  return true;
}

// Whether the name in the folder is the open file itself (not a link to it
// or anything else put in its place).
static bool NameIsFile(int directory, const char* name, int fd) {
  struct stat mine, named;
  return fstat(fd, &mine) == 0 && fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(named.st_mode) && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino;
}

static void Close(zvReplacement* r, bool removeName) {
  if (r->file != nullptr) {
    if (removeName && NameIsFile(r->directory, r->name, r->file->fd)) unlinkat(r->directory, r->name, 0);
    CloseChunkFile(r->file);
  }
  if (r->directory >= 0) close(r->directory);
  Clear(r);
}

void DiscardReplacementFile(zvReplacement* r) { Close(r, true); }

bool CommitReplacementFile(zvReplacement* r) {
  if (r->file == nullptr) return false;
  const int fd = r->file->fd;
  bool ok = FlushChunkFile(r->file) == 0;
  while (ok && fsync(fd) != 0) ok = errno == EINTR;
  // The contents reached the disk before the new name does; after a crash
  // the target is the old file or the new one, whole.
  ok = ok && NameIsFile(r->directory, r->name, fd);
  if (!ok) {
    Close(r, true);
    return false;
  }
  struct stat old;
  if (fstatat(r->directory, r->target, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode)) ok = false;
  ok = ok && renameat(r->directory, r->name, r->directory, r->target) == 0;
  if (!ok) {
    Close(r, true);
    return false;
  }
  // Whatever was renamed in the moment after the check, the target must now
  // be the file written.
  ok = NameIsFile(r->directory, r->target, fd);
  fsync(r->directory);
  Close(r, false);
  return ok;
}
