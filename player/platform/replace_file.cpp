// Replacement files: made exclusively beside their target, renamed over it.
#include "player/platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>

#include "player/platform/assigns.h"

// Makes a new file named temp (the template's last six characters replaced
// by a number of its own) with the modes a new file gets; -1 on failure.
static int MakeUniqueFile(char* temp) {
  static std::atomic<uint32_t> counter{0};
  size_t length = std::strlen(temp);
  for (int attempt = 0; attempt < 100; attempt++) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint32_t n = uint32_t(now.tv_nsec) ^ (uint32_t(getpid()) << 12) ^ counter.fetch_add(0x9E37u);
    std::snprintf(temp + length - 6, 7, "%06x", unsigned(n & 0xFFFFFF));
    int fd;
    do fd = open(temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

zvChunkFile* CreateReplacementFile(const char* target, char* temp, size_t size) {
  if (size == 0) return nullptr;
  temp[0] = '\0';
  char host[ZV_HOST_PATH_SIZE];
  if (!ResolveAssignPath(target, host, sizeof host)) return nullptr;
  const char* slash = std::strrchr(host, '/');
  int n = slash == nullptr ? std::snprintf(temp, size, "%sXXXXXX", ZV_REPLACEMENT_PREFIX)
                           : std::snprintf(temp, size, "%.*s/%sXXXXXX", int(slash - host), host, ZV_REPLACEMENT_PREFIX);
  int fd = n >= 0 && size_t(n) < size ? MakeUniqueFile(temp) : -1;
  if (fd < 0) {
    temp[0] = '\0';
    return nullptr;
  }
  close(fd);
  zvChunkFile* file = OpenChunkFile(temp, ZV_FILE_READWRITE);
  if (file == nullptr) {
    unlink(temp);
    temp[0] = '\0';
  }
  return file;
}

bool FinishReplacementFile(zvChunkFile* file) {
  if (file == nullptr) return false;
  bool ok = FlushChunkFile(file) == 0;
  while (ok && fsync(file->fd) != 0) ok = errno == EINTR;
  CloseChunkFile(file);
  return ok;
}

// The directory that holds the host path, for syncing after the rename.
static void SyncParentDirectory(const char* host) {
  char directory[ZV_HOST_PATH_SIZE];
  const char* slash = std::strrchr(host, '/');
  if (slash == nullptr) {
    std::snprintf(directory, sizeof directory, ".");
  } else {
    std::snprintf(directory, sizeof directory, "%.*s", int(slash == host ? 1 : slash - host), host);
  }
  int fd;
  do fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool ReplaceFile(const char* temp, const char* target) {
  char from[ZV_HOST_PATH_SIZE], to[ZV_HOST_PATH_SIZE];
  if (!ResolveAssignPath(temp, from, sizeof from) || !ResolveAssignPath(target, to, sizeof to)) return false;
  struct stat st;
  if (lstat(to, &st) == 0 && S_ISDIR(st.st_mode)) return false;
  // The new name reaches the disk before the caller reports success; the
  // contents reached it before (FinishReplacementFile). After a crash the
  // target is the old file or the new one, whole.
  if (rename(from, to) != 0) return false;
  SyncParentDirectory(to);
  return true;
}
