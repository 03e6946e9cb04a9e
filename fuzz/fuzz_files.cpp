/*
 * Keeps one memfd per fuzz file, opened on first use and reached through its /proc/self/fd path;
 * each input truncates it and rewrites it from offset 0.
 */
#include "fuzz/fuzz_files.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool OpenFuzzFile(FuzzFile* file, const char* name) {
  if (file->fd >= 0) return true;
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return false;
  file->fd = fd;
  std::snprintf(file->path, sizeof file->path, "/proc/self/fd/%d", fd);
  return true;
}

bool SetFuzzFileBytes(FuzzFile* file, const uint8_t* data, size_t size) {
  if (ftruncate(file->fd, 0) != 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(file->fd, data + done, size - done, off_t(done));
    // EINTR retries; a zero-byte write fails here because it would otherwise loop forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

void FuzzFail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}
