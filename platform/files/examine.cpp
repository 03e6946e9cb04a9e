// Examining a lock: the host's status of the object, its protection bits
// and comment from the extended attributes, its modification time.
#include "platform/files/examine.h"

#include <sys/stat.h>

#include <cstring>

#include "base/error_codes.h"
#include "platform/files/comments.h"
#include "platform/files/locks.h"
#include "platform/files/path_text.h"
#include "platform/files/protection.h"
#include "platform/system/error_args.h"

int32_t ExamineLock(const zvLock* lock, zvFileInfo* info) {
  struct stat st;
  // A NULL lock also gives 1143, with an empty name.
  if (lock == nullptr || fstat(lock->fd, &st) != 0) {
    char name[ZV_FULL_NAME_SIZE];
    if (lock == nullptr || !GetLockName(lock, name, sizeof name)) name[0] = '\0';
    SetErrorArgText(name);
    return ZV_ERR_CANNOT_EXAMINE;
  }
  // The attribute reads go through the descriptor path, so they reach the locked object even if
  // its name now leads elsewhere.
  char path[ZV_DESCRIPTOR_PATH_SIZE];
  DescriptorPath(lock->fd, path, sizeof path);
  // Zeroed first so that a directory keeps size 0.
  std::memset(info, 0, sizeof *info);
  info->isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
  // Sizes above 4 GiB saturate: a 5 GiB file reports 0xFFFFFFFF rather than its low 32 bits.
  if (!info->isDirectory) info->size = uint64_t(st.st_size) > UINT32_MAX ? UINT32_MAX : uint32_t(st.st_size);
  info->flags = ProtectionToFlags(ReadHostProtection(path, st.st_mode));
  ReadHostComment(path, info->comment, sizeof info->comment);
  HostTimeToDateStamp(&st.st_mtim, &info->stamp);
  return 0;
}
