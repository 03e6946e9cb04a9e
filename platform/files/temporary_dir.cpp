// The private temporary directory behind T:.
#include "platform/files/temporary_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// fchmodat2 (Linux 6.6) changes the modes of what an O_PATH descriptor
// holds; older C library headers do not name it. Its number is the one of
// every architecture's common table.
#if !defined(SYS_fchmodat2) && (defined(__x86_64__) || defined(__aarch64__))
#define SYS_fchmodat2 452
#endif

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

// Descriptors kept for the removal from the moment the folder is made: a
// script may fill the descriptor table, and a forced end cannot close the
// script's files first. The walk needs two at a time (a folder and one
// inside it, or the O_PATH one that opens an unreadable folder); one more
// is spare. They are closed just before the walk, so the walk's own
// opens find those slots free.
enum { ZV_REMOVE_RESERVE = 3 };
static int RemovalReserve[ZV_REMOVE_RESERVE] = {-1, -1, -1};

static void KeepRemovalReserve() {
  for (int& fd : RemovalReserve) {
    if (fd < 0) fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
}

static void FreeRemovalReserve() {
  for (int& fd : RemovalReserve) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int MakeTemporaryDirectory() {
  RemoveTemporaryDirectory();
  if (MakeIn(std::getenv("TMPDIR")) != 0 && MakeIn("/tmp") != 0) return -1;
  KeepRemovalReserve();
  return 0;
}

// ---- Removing the folder ---------------------------------------------------------
//
// The folder is removed whatever a script left in it, with system calls
// only: a forced end removes it from a signal handler, where neither the C
// library's directory streams nor the allocator may be used. The walk needs
// no recursion and holds one folder open at a time, so no depth is too deep:
// it goes down into the first folder that is not empty and back up through
// ".." once a folder is empty. Going up is checked against the identity
// (device and inode) of the folder it came down from, kept for the last
// ZV_REMOVE_WINDOW levels; a folder moved meanwhile, or a level beyond that
// window, starts the walk again from the top, so the walk never leaves
// the folder it removes. Links are removed, never followed; another file
// system mounted inside is left alone. The user's own folders whose modes
// keep the owner out (000, 555) are given the owner's rights first.

enum {
  ZV_REMOVE_WINDOW = 256,       // levels whose identity is kept
  ZV_REMOVE_STUCK = 32,         // folders that cannot be emptied, remembered
  ZV_REMOVE_RESTARTS = 1 << 20  // walks from the top before giving up
};

struct zvFolderId {
  dev_t device;
  ino_t inode;
};

static bool SameFolder(const zvFolderId& a, const struct stat& st) { return a.device == st.st_dev && a.inode == st.st_ino; }

// Gives the user's own folder, held by a descriptor of any kind (also
// O_PATH), read, write and search rights for its owner. False when it is
// another user's or its mode cannot be changed.
static bool GiveOwnerRights(int fd, const struct stat& st) {
  if (st.st_uid != geteuid()) return false;
  mode_t mode = (st.st_mode & 07777) | S_IRWXU;
  if (fchmod(fd, mode) == 0) return true;
#ifdef SYS_fchmodat2
  if (syscall(SYS_fchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0) return true;
#endif
  // Older kernels: the descriptor's own entry under /proc.
  char path[32] = "/proc/self/fd/";
  char digits[12];
  int n = 0;
  for (unsigned v = unsigned(fd); n == 0 || v != 0; v /= 10) digits[n++] = char('0' + v % 10);
  size_t at = std::strlen(path);
  while (n > 0) path[at++] = digits[--n];
  path[at] = '\0';
  return chmod(path, mode) == 0;
}

// Opens the folder name of parent to read and change it, never through a
// link; a folder of the user's whose mode forbids that gets the owner's
// rights first. -1 when it is no folder or cannot be had.
static int OpenFolderToEmpty(int parent, const char* name) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(parent, name, flags);
  if (fd < 0 && errno == EACCES) {
    // Unreadable: give it the owner's rights through a descriptor that
    // needs none, then open it again.
    int path = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (path < 0) return -1;
    struct stat st;
    bool given = fstat(path, &st) == 0 && S_ISDIR(st.st_mode) && GiveOwnerRights(path, st);
    close(path);
    if (!given) return -1;
    fd = openat(parent, name, flags);
  }
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) GiveOwnerRights(fd, st);
  return fd;
}

// What one pass over a folder found.
enum zvPassResult { ZV_PASS_EMPTY, ZV_PASS_PROGRESS, ZV_PASS_STUCK, ZV_PASS_DOWN };

struct zvRemoval {
  zvFolderId top;
  zvFolderId window[ZV_REMOVE_WINDOW];  // the folder at depth d is window[d % ZV_REMOVE_WINDOW]
  zvFolderId stuck[ZV_REMOVE_STUCK];
  int stuckCount;
};

static bool IsStuck(const zvRemoval* r, const struct stat& st) {
  for (int i = 0; i < r->stuckCount; i++) {
    if (SameFolder(r->stuck[i], st)) return true;
  }
  return false;
}

// Removes what it can of the folder fd in one pass over its entries. A
// folder inside that is not empty is opened and handed out in *down (the
// pass stops there).
static zvPassResult RemovePass(zvRemoval* r, int fd, int* down) {
  alignas(8) char buffer[1024];
  int removed = 0, left = 0;
  if (lseek(fd, 0, SEEK_SET) != 0) return ZV_PASS_STUCK;
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* e = reinterpret_cast<const zvDirEntry64*>(buffer + at);
      at += e->length;
      const char* name = e->name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (e->type != DT_DIR && unlinkat(fd, name, 0) == 0) {
        removed++;
        continue;
      }
      if (unlinkat(fd, name, AT_REMOVEDIR) == 0) {
        removed++;
        continue;
      }
      if (errno == ENOENT) continue;  // gone meanwhile
      if (errno != ENOTEMPTY && errno != EEXIST) {
        left++;
        continue;
      }
      int child = OpenFolderToEmpty(fd, name);
      struct stat st;
      if (child >= 0 && fstat(child, &st) == 0 && st.st_dev == r->top.device && !IsStuck(r, st)) {
        *down = child;
        return ZV_PASS_DOWN;
      }
      if (child >= 0) close(child);
      left++;
    }
  }
  // Entries removed during a read may hide others from it: a pass that
  // removed anything is followed by another.
  if (removed > 0) return ZV_PASS_PROGRESS;
  return left > 0 ? ZV_PASS_STUCK : ZV_PASS_EMPTY;
}

static void RemoveTree(const char* top) {
  zvRemoval r;
  r.stuckCount = 0;
  int fd = OpenFolderToEmpty(AT_FDCWD, top);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    unlinkat(AT_FDCWD, top, 0);  // a link or file in its place
    return;
  }
  r.top = {st.st_dev, st.st_ino};
  r.window[0] = r.top;
  long depth = 0;
  long known = 0;  // levels above this one whose identity the window holds
  long restarts = 0;
  for (;;) {
    int down = -1;
    zvPassResult result = RemovePass(&r, fd, &down);
    if (result == ZV_PASS_PROGRESS) continue;
    if (result == ZV_PASS_DOWN) {
      struct stat below;
      fstat(down, &below);
      close(fd);
      fd = down;
      depth++;
      r.window[depth % ZV_REMOVE_WINDOW] = {below.st_dev, below.st_ino};
      if (known < ZV_REMOVE_WINDOW - 1) known++;
      continue;
    }
    if (result == ZV_PASS_STUCK) {
      if (depth == 0 || r.stuckCount == ZV_REMOVE_STUCK) break;
      fstat(fd, &st);
      r.stuck[r.stuckCount++] = {st.st_dev, st.st_ino};
    }
    if (depth == 0) break;
    // Up again, to the folder this one was found in.
    int up = known > 0 ? openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    close(fd);
    fd = -1;
    if (up >= 0 && fstat(up, &st) == 0 && SameFolder(r.window[(depth - 1) % ZV_REMOVE_WINDOW], st)) {
      fd = up;
      depth--;
      known--;
      continue;
    }
    if (up >= 0) close(up);
    // Moved, or beyond the window: from the top again.
    if (++restarts > ZV_REMOVE_RESTARTS) return;
    fd = OpenFolderToEmpty(AT_FDCWD, top);
    if (fd < 0 || fstat(fd, &st) != 0 || !SameFolder(r.top, st)) break;
    depth = 0;
    known = 0;
    r.window[0] = r.top;
  }
  if (fd >= 0) close(fd);
  unlinkat(AT_FDCWD, top, AT_REMOVEDIR);
}

void RemoveTemporaryDirectory() {
  FreeRemovalReserve();
  if (TemporaryPath[0] == '\0') return;
  RemoveTree(TemporaryPath);
  TemporaryPath[0] = '\0';
}

const char* TemporaryDirectory() { return TemporaryPath[0] != '\0' ? TemporaryPath : nullptr; }
