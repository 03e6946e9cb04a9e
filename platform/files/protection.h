// Protection bits and the attribute flags of the dos library.
//
// Protection bits as the original file system has them: read-protect 8,
// write-protect 4, execute-protect 2, delete-protect 1 (a set bit forbids),
// archive 0x10, pure 0x20, script 0x40. On the host, read, write and execute
// are the owner's permission bits of the file mode; the bits the host has no
// place for (delete-protect, archive, pure, script) live in the user
// extended attribute "user.zorvane.protection" as a decimal number. A file
// without that attribute has none of them.
#pragma once

#include <sys/types.h>

#include <cstdint>

enum {
  ZV_PROT_DELETE = 1,
  ZV_PROT_EXECUTE = 2,
  ZV_PROT_WRITE = 4,
  ZV_PROT_READ = 8,
  ZV_PROT_ARCHIVE = 0x10,
  ZV_PROT_PURE = 0x20,
  ZV_PROT_SCRIPT = 0x40,
  // The bits kept in the extended attribute.
  ZV_PROT_EXTRA = ZV_PROT_DELETE | ZV_PROT_ARCHIVE | ZV_PROT_PURE | ZV_PROT_SCRIPT,
};

enum {
  FILEATTR_READ_USR = 1,
  FILEATTR_WRITE_USR = 2,
  FILEATTR_DELETE_USR = 4,
  FILEATTR_EXECUTE_USR = 8,
  FILEATTR_PURE = 16,
  FILEATTR_ARCHIVE = 32,
  FILEATTR_SCRIPT = 64,
  FILEATTR_HIDDEN = 128,
  FILEATTR_SYSTEM = 256,
  FILEATTR_READ_GRP = 512,
  FILEATTR_WRITE_GRP = 1024,
  FILEATTR_EXECUTE_GRP = 2048,
  FILEATTR_READ_OTH = 4096,
  FILEATTR_WRITE_OTH = 8192,
  FILEATTR_EXECUTE_OTH = 16384,
  FILEATTR_READONLY = 32768,
  FILEATTR_NORMAL = 65536,
};

inline constexpr char ZV_PROTECTION_XATTR[] = "user.zorvane.protection";

// The attribute flags that the protection bits give (ExamineLock).
int32_t ProtectionToFlags(uint32_t bits);
// The protection bits that the attribute flags ask for (SetFileProtection).
uint32_t FlagsToProtection(int32_t flags);

// The protection bits of a host object with the given file mode.
uint32_t ReadHostProtection(const char* hostPath, mode_t mode);
// Gives a host object the protection bits: the owner's permission bits of
// its mode, and the extended attribute (removed when no bit needs it).
// Symbolic links themselves are never changed. False on failure.
bool WriteHostProtection(const char* hostPath, uint32_t bits);

// The permission bits of the process's umask (read from the host; 077, the
// most private, when it cannot be read).
mode_t ProcessUmask();
// Gives the file an open descriptor refers to the group's and others'
// permission bits of sourceMode, less the umask, and with keepFewer only
// those of them that it has already (a file that replaces another has
// that one's modes); its owner's bits stay. A copy is never readable by
// more users than its source, nor than the file it replaces. The
// descriptor may be a lock's, which only names its object. False on
// failure.
bool TakeGroupAndOtherModes(int fd, mode_t sourceMode, bool keepFewer);

// SetFileProtection: the bits mapped from the flags; false on failure.
bool SetFileProtection(const char* path, int32_t flags);
// The same for the object an open descriptor refers to.
bool SetDescriptorProtection(int fd, int32_t flags);
