// Examining a locked file or directory.
#pragma once

#include <cstdint>

#include "platform/files/date_stamps.h"

struct zvLock;

enum { ZV_FILE_COMMENT_SIZE = 256 };

struct zvFileInfo {
  int32_t isDirectory;  // 1 for a directory
  uint32_t size;        // bytes; 0 for a directory, 0xFFFFFFFF beyond 4 GiB
  int32_t flags;        // the FILEATTR_ flags of the protection bits
  char comment[ZV_FILE_COMMENT_SIZE];
  zvDateStamp stamp;    // the modification time
};

// 0, or 1143 with the lock's full name in ErrorArgText when the object
// cannot be examined.
int32_t ExamineLock(const zvLock* lock, zvFileInfo* info);
