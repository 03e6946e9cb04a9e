// A host file descriptor held by a scope: closed on every way out of it,
// unless release() hands it on first. The close leaves errno as it was, so a
// failure's reason set before the way out still reaches the caller.
#pragma once

#include <unistd.h>

#include <cerrno>

struct zvOwnedDescriptor {
  int fd;
  explicit zvOwnedDescriptor(int descriptor = -1) : fd(descriptor) {}
  ~zvOwnedDescriptor() {
    if (fd < 0) return;
    int error = errno;
    close(fd);
    errno = error;
  }
  zvOwnedDescriptor(const zvOwnedDescriptor&) = delete;
  zvOwnedDescriptor& operator=(const zvOwnedDescriptor&) = delete;
  int get() const { return fd; }
  // Closes the descriptor held now (if any) and holds descriptor instead.
  void reset(int descriptor = -1) {
    if (fd >= 0) close(fd);
    fd = descriptor;
  }
  int release() {
    int descriptor = fd;
    fd = -1;
    return descriptor;
  }
};
