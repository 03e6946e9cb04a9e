// Directory scans: the entries of a locked directory, one at a time, without
// "." and "..". A symbolic link is reported as what it is, never as the
// directory it may point at, so no walk built on scans leaves its tree.
#pragma once

#include <dirent.h>

#include <cstdint>

struct zvLock;

enum { ZV_ENTRY_NAME_SIZE = 256 };

struct zvDirScan {
  DIR* stream;
  char name[ZV_ENTRY_NAME_SIZE];  // the current entry's name
  int32_t isLink;                 // 1 when the current entry is a symbolic link
};

// 0 with a scan to step through, or 1000 (no memory), 1249 (not a
// directory) or 1143 (cannot be examined), with the lock's full name in
// ErrorArgText.
int32_t BeginDirScan(const zvLock* lock, zvDirScan** scan);
// The next entry: false at the end. name points into the scan and stays
// valid until the next call; isDirectory is 1 only for a real directory; size
// is a file's size (a link's: that of the file it points at, else 0).
// Every output may be NULL.
bool NextDirEntry(const zvLock* lock, zvDirScan* scan, const char** name, int32_t* isDirectory, uint32_t* size);
void EndDirScan(zvDirScan* scan);
