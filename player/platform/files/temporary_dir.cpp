// The private temporary directory behind T:.
#include "player/platform/files/temporary_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Deeper levels are left alone: every level holds a descriptor open.
enum { ZV_REMOVE_DEPTH_LIMIT = 128 };

static char TemporaryPath[4096];

static int MakeIn(const char* base) {
  if (base == nullptr || base[0] != '/') return -1;
  size_t length = std::strlen(base);
  while (length > 1 && base[length - 1] == '/') length--;
  int n = std::snprintf(TemporaryPath, sizeof TemporaryPath, "%.*s/zorvane-XXXXXX", int(length), base);
  if (n < 0 || size_t(n) >= sizeof TemporaryPath || mkdtemp(TemporaryPath) == nullptr) {
    TemporaryPath[0] = '\0';
    return -1;
  }
  return 0;
}

int MakeTemporaryDirectory() {
  RemoveTemporaryDirectory();
  if (MakeIn(std::getenv("TMPDIR")) == 0) return 0;
  return MakeIn("/tmp");
}

// Removes the entry name of the directory parent, a directory with all it holds.
static void RemoveEntry(int parent, const char* name, int depth) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    unlinkat(parent, name, 0);
    return;
  }
  if (depth >= ZV_REMOVE_DEPTH_LIMIT) {
    close(fd);
    return;
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return;
  }
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    RemoveEntry(dirfd(dir), e->d_name, depth + 1);
  }
  closedir(dir);
  unlinkat(parent, name, AT_REMOVEDIR);
}

void RemoveTemporaryDirectory() {
  if (TemporaryPath[0] == '\0') return;
  RemoveEntry(AT_FDCWD, TemporaryPath, 0);
  TemporaryPath[0] = '\0';
}

const char* TemporaryDirectory() { return TemporaryPath[0] != '\0' ? TemporaryPath : nullptr; }
