// Protection bits between the attribute flags, the host's file mode and the
// extended attribute of the bits the host has no place for.
#include "platform/files/protection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/assigns.h"
#include "platform/files/locks.h"
#include "platform/files/owner_xattr.h"

int32_t ProtectionToFlags(uint32_t bits) {
  int32_t flags = FILEATTR_READ_USR | FILEATTR_WRITE_USR | FILEATTR_DELETE_USR | FILEATTR_EXECUTE_USR;
  if (bits & ZV_PROT_READ) flags &= ~FILEATTR_READ_USR;
  if (bits & ZV_PROT_WRITE) flags &= ~FILEATTR_WRITE_USR;
  if (bits & ZV_PROT_DELETE) flags &= ~FILEATTR_DELETE_USR;
  if (bits & ZV_PROT_EXECUTE) flags &= ~FILEATTR_EXECUTE_USR;
  if (bits & ZV_PROT_PURE) flags |= FILEATTR_PURE;
  if (bits & ZV_PROT_ARCHIVE) flags |= FILEATTR_ARCHIVE;
  if (bits & ZV_PROT_SCRIPT) flags |= FILEATTR_SCRIPT;
  return flags;
}

uint32_t FlagsToProtection(int32_t flags) {
  if (flags & FILEATTR_NORMAL) return 0;
  uint32_t bits = 0;
  if (!(flags & FILEATTR_READ_USR)) bits |= ZV_PROT_READ;
  if (!(flags & FILEATTR_WRITE_USR)) bits |= ZV_PROT_WRITE;
  if (!(flags & FILEATTR_EXECUTE_USR)) bits |= ZV_PROT_EXECUTE;
  if (!(flags & FILEATTR_DELETE_USR)) bits |= ZV_PROT_DELETE;
  if (flags & FILEATTR_SCRIPT) bits |= ZV_PROT_SCRIPT;
  if (flags & FILEATTR_PURE) bits |= ZV_PROT_PURE;
  if (flags & FILEATTR_ARCHIVE) bits |= ZV_PROT_ARCHIVE;
  return bits;
}

// The extended attribute's bits: a decimal number of at most three digits
// with no other bits than ZV_PROT_EXTRA; anything else reads as none.
static uint32_t ReadExtraBits(const char* hostPath) {
  char text[8];
  ssize_t n = ReadOwnerXattr(hostPath, ZV_PROTECTION_XATTR, text, sizeof text - 1);
  if (n <= 0 || n > 3) return 0;
  uint32_t value = 0;
  for (ssize_t i = 0; i < n; i++) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + uint32_t(text[i] - '0');
  }
  return value & ~uint32_t(ZV_PROT_EXTRA) ? 0 : value;
}

uint32_t ReadHostProtection(const char* hostPath, mode_t mode) {
  uint32_t bits = ReadExtraBits(hostPath);
  if (!(mode & S_IRUSR)) bits |= ZV_PROT_READ;
  if (!(mode & S_IWUSR)) bits |= ZV_PROT_WRITE;
  if (!(mode & S_IXUSR)) bits |= ZV_PROT_EXECUTE;
  return bits;
}

// The attribute goes first: the new mode may take away the owner's right
// to change it.
static bool WriteDescriptorProtection(int fd, uint32_t bits) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  char pinned[ZV_DESCRIPTOR_PATH_SIZE];
  DescriptorPath(fd, pinned, sizeof pinned);
  mode_t mode = st.st_mode & 07777 & ~mode_t(S_IRWXU);
  if (!(bits & ZV_PROT_READ)) mode |= S_IRUSR;
  if (!(bits & ZV_PROT_WRITE)) mode |= S_IWUSR;
  if (!(bits & ZV_PROT_EXECUTE)) mode |= S_IXUSR;
  uint32_t extra = bits & ZV_PROT_EXTRA;
  char text[8];
  int n = std::snprintf(text, sizeof text, "%u", unsigned(extra));
  bool ok = WriteOwnerXattr(pinned, &st, ZV_PROTECTION_XATTR, extra != 0 ? text : nullptr, size_t(n));
  return ok && chmod(pinned, mode) == 0;
}

bool WriteHostProtection(const char* hostPath, uint32_t bits) {
  // The object is pinned first, so a link put in its place meanwhile is
  // never followed.
  struct stat st;
  char pinned[ZV_DESCRIPTOR_PATH_SIZE];
  int fd = PinHostObject(hostPath, pinned, &st);
  if (fd < 0) return false;
  bool ok = WriteDescriptorProtection(fd, bits);
  close(fd);
  return ok;
}

bool SetDescriptorProtection(int fd, int32_t flags) { return WriteDescriptorProtection(fd, FlagsToProtection(flags)); }

bool SetFileProtection(const char* path, int32_t flags) {
  char host[ZV_HOST_PATH_SIZE];
  return ResolveAssignPath(path, host, sizeof host) && WriteHostProtection(host, FlagsToProtection(flags));
}

// The "Umask:" line of /proc/self/status (octal): asking umask() itself
// would change it for a moment under the other threads' feet.
mode_t ProcessUmask() {
  int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 077;
  char text[4096];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 077;
  text[n] = '\0';
  const char* line = std::strstr(text, "\nUmask:");
  if (line == nullptr) return 077;
  line += 7;
  while (*line == ' ' || *line == '\t') line++;
  mode_t mask = 0;
  int digits = 0;
  for (; *line >= '0' && *line <= '7' && digits < 4; line++, digits++) mask = mode_t(mask * 8 + mode_t(*line - '0'));
  return digits > 0 ? mask & 0777 : 077;
}

bool TakeGroupAndOtherModes(int fd, mode_t sourceMode, bool keepFewer) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  mode_t shared = sourceMode & (S_IRWXG | S_IRWXO) & ~ProcessUmask();
  if (keepFewer) shared &= st.st_mode;
  // A folder keeps its set-group bit, which names the group of what it holds.
  mode_t mode = (st.st_mode & (S_ISDIR(st.st_mode) ? S_IRWXU | S_ISGID : S_IRWXU)) | shared;
  if (fchmod(fd, mode) == 0) return true;
  if (errno != EBADF) return false;
  // A descriptor that only names its object (a lock): through its own entry.
  char pinned[ZV_DESCRIPTOR_PATH_SIZE];
  DescriptorPath(fd, pinned, sizeof pinned);
  return chmod(pinned, mode) == 0;
}
