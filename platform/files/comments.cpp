// File comments in an extended attribute.
#include "platform/files/comments.h"

#include <unistd.h>

#include <cstring>

#include "platform/files/assigns.h"
#include "platform/files/locks.h"
#include "platform/files/owner_xattr.h"

void ReadHostComment(const char* hostPath, char* buffer, size_t size) {
  // With size 0 nothing is written, not even a terminator.
  if (size == 0) return;
  buffer[0] = '\0';
  char text[ZV_COMMENT_MAX + 1];
  // At most ZV_COMMENT_MAX bytes are read, so text always has room.
  ssize_t n = ReadOwnerXattr(hostPath, ZV_COMMENT_XATTR, text, ZV_COMMENT_MAX);
  if (n <= 0) return;  // none, or longer than a comment may be (ERANGE)
  // strnlen stops at the first zero byte or at n, so an unterminated attribute is fine; the copy
  // is cut to leave room for the terminator.
  size_t length = strnlen(text, size_t(n));
  if (length >= size) length = size - 1;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

bool SetDescriptorComment(int fd, const char* text) {
  size_t length = std::strlen(text);
  struct stat st;
  if (length > ZV_COMMENT_MAX || fstat(fd, &st) != 0) return false;
  char pinned[ZV_DESCRIPTOR_PATH_SIZE];
  DescriptorPath(fd, pinned, sizeof pinned);
  // The empty text passes null with length 0, which removes the attribute.
  return WriteOwnerXattr(pinned, &st, ZV_COMMENT_XATTR, length > 0 ? text : nullptr, length);
}

bool SetFileComment(const char* path, const char* text) {
  char host[ZV_HOST_PATH_SIZE];
  if (std::strlen(text) > ZV_COMMENT_MAX || !ResolveAssignPath(path, host, sizeof host)) return false;
  struct stat st;
  char pinned[ZV_DESCRIPTOR_PATH_SIZE];
  // The resolved path is opened and fills pinned and st; the descriptor is closed whatever the
  // outcome.
  int fd = PinHostObject(host, pinned, &st);
  if (fd < 0) return false;
  bool ok = SetDescriptorComment(fd, text);
  close(fd);
  return ok;
}
