// The private temporary directory behind T:.
#include "player/platform/files/temporary_dir.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Deeper levels are left alone: every level holds a descriptor and a
// kilobyte of stack.
enum { ZV_REMOVE_DEPTH_LIMIT = 128 };

static char TemporaryPath[4096];

// A record of getdents64.
struct zvDirEntry64 {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[];
};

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

// Removes the entry name of the directory parent, a directory with all it
// holds. Only system calls: a forced end removes the folder from a signal
// handler, where the C library's directory streams cannot be used.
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
  alignas(8) char buffer[1024];
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* e = reinterpret_cast<const zvDirEntry64*>(buffer + at);
      at += e->length;
      const char* entry = e->name;
      if (entry[0] == '.' && (entry[1] == '\0' || (entry[1] == '.' && entry[2] == '\0'))) continue;
      RemoveEntry(fd, entry, depth + 1);
    }
  }
  close(fd);
  unlinkat(parent, name, AT_REMOVEDIR);
}

void RemoveTemporaryDirectory() {
  if (TemporaryPath[0] == '\0') return;
  RemoveEntry(AT_FDCWD, TemporaryPath, 0);
  TemporaryPath[0] = '\0';
}

const char* TemporaryDirectory() { return TemporaryPath[0] != '\0' ? TemporaryPath : nullptr; }
