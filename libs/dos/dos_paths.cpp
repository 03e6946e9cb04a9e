// The dos library's commands on names: tests and sizes, path texts, volume
// information, the current directory, making directories, renaming and
// pattern matching.
#include "libs/dos/dos_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "libs/dos/dos_commands.h"
#include "platform/files/assigns.h"
#include "platform/files/examine.h"
#include "platform/files/file_operations.h"
#include "platform/files/lock_descriptor.h"
#include "platform/files/locks.h"
#include "platform/files/path_text.h"
#include "platform/files/volumes.h"
#include "platform/files/wildcard.h"
#include "player/runtime.h"

// A zero byte inside the string makes strlen stop short of the reported length: "a\0b" has length
// 3 but strlen 1, and gives null.
const char* CheckPathArg(VmThread* L, int index) {
  size_t length;
  const char* path = CheckStringArg(L, index, &length);
  return std::strlen(path) == length ? path : nullptr;
}

// A path argument that must name something: null when it is empty too.
static const char* CheckNamedPathArg(VmThread* L, int index) {
  const char* path = CheckPathArg(L, index);
  return path != nullptr && path[0] != '\0' ? path : nullptr;
}

// ErrorArgText is set first, so a lock failure and an examination failure are both reported with
// this path.
int32_t LockAndExamine(const char* path, zvLock** lock, zvFileInfo* info) {
  SetErrorArgText(path);
  *lock = LockPath(path, 0);
  if (*lock == nullptr) return ZV_ERR_CANNOT_LOCK;
  int32_t code = ExamineLock(*lock, info);
  // On a failed examination the lock is released here and set to null, so the caller holds nothing
  // on any nonzero code.
  if (code != 0) {
    UnlockPath(*lock);
    *lock = nullptr;
  }
  return code;
}

// Key and value are pushed above the table, which then sits at -3; VmRawSet takes both and leaves
// the table on top for the next call.
void SetTableNumber(VmThread* L, const char* key, double value) {
  VmPushString(L, key);
  VmPushNumber(L, value);
  VmRawSet(L, -3);
}

void SetTableString(VmThread* L, const char* key, const char* value) {
  VmPushString(L, key);
  VmPushString(L, value);
  VmRawSet(L, -3);
}

// The flag reaches the script as the number 1 or 0; the 1 returned counts the one pushed result.
static VmCommandResult PushFlag(VmThread* L, bool flag) {
  VmPushNumber(L, flag ? 1 : 0);
  return 1;
}

// ---- Tests and sizes ------------------------------------------------------------

VmCommandResult DosExists(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckNamedPathArg(L, 1);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  zvLock* lock = LockPath(path, 0);
  // errno is read only after a failed lock. A busy object is held by someone else and still
  // exists; any failure other than busy or absent leaves no answer.
  if (lock == nullptr && errno != EBUSY && !IsAbsentError(errno)) {
    SetErrorArgText(path);
    return ZV_ERR_CANNOT_LOCK;  // out of descriptors, no permission: no answer
  }
  bool exists = lock != nullptr || errno == EBUSY;
  UnlockPath(lock);
  return PushFlag(L, exists);
}

VmCommandResult DosFileSize(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckNamedPathArg(L, 1);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  zvLock* lock = LockPath(path, 0);
  if (lock == nullptr && !IsAbsentError(errno)) {
    SetErrorArgText(path);
    return ZV_ERR_CANNOT_LOCK;
  }
  // A missing object is no error here: the result is 4294967295, the largest unsigned 32-bit
  // value, in place of a size.
  if (lock == nullptr) {
    VmPushNumber(L, 4294967295.0);
    return 1;
  }
  zvFileInfo info;
  int32_t code = ExamineLock(lock, &info);
  UnlockPath(lock);
  if (code != 0) return code;
  VmPushNumber(L, info.size);
  return 1;
}

VmCommandResult DosIsDirectory(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckPathArg(L, 1);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  zvLock* lock;
  zvFileInfo info;
  int32_t code = LockAndExamine(path, &lock, &info);
  // A lock failure keeps its own code; any failed examination is reported as ZV_ERR_WRONG_USAGE.
  if (code != 0) return code == ZV_ERR_CANNOT_LOCK ? code : ZV_ERR_WRONG_USAGE;
  UnlockPath(lock);
  return PushFlag(L, info.isDirectory != 0);
}

// ---- Path texts -------------------------------------------------------------------

// The directory part with its separator: "vol:a/b" gives "vol:a/".
VmCommandResult DosPathPart(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckStringArg(L, 1, nullptr);
  size_t cut = GetPathPart(path);
  // When the cut lands on a slash or backslash, that separator goes into the result.
  if (path[cut] == '/' || path[cut] == '\\') cut++;
  VmPushStringLen(L, path, cut);
  return 1;
}

VmCommandResult DosFilePart(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckStringArg(L, 1, nullptr);
  VmPushString(L, path + GetFilePart(path));
  return 1;
}

VmCommandResult DosFullPath(VmThread* L) {
  CheckArgCount(L, 2, 2);
  const char* directory = CheckStringArg(L, 1, nullptr);
  const char* name = CheckStringArg(L, 2, nullptr);
  char joined[ZV_FULL_NAME_SIZE];
  size_t length = std::strlen(directory);
  // A length equal to the buffer size leaves no room for the terminator, so it is refused, like a
  // failed append, as ZV_ERR_OUT_OF_MEMORY.
  if (length >= sizeof joined) return ZV_ERR_OUT_OF_MEMORY;
  std::memcpy(joined, directory, length + 1);
  if (!AppendPathPart(joined, name, sizeof joined)) return ZV_ERR_OUT_OF_MEMORY;
  VmPushString(L, joined);
  return 1;
}

// ---- Volumes ------------------------------------------------------------------------

VmCommandResult DosGetVolumeName(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckNamedPathArg(L, 1);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  char name[ZV_HOST_PATH_SIZE];
  int32_t code = ExpandPathName(path, name, sizeof name);
  if (code != 0) return code;
  VmPushString(L, name);
  return 1;
}

VmCommandResult DosGetVolumeInfo(VmThread* L) {
  CheckArgCount(L, 2, 2);
  const char* path = CheckNamedPathArg(L, 1);
  int32_t kind = CheckIntArg(L, 2);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  double freeBytes = 0, usedBytes = 0;
  int32_t code = GetVolumeSpace(path, &freeBytes, &usedBytes);
  if (code != 0) return code;
  // Any nonzero kind gives the free bytes and zero gives the used bytes: kind 1 pushes freeBytes.
  VmPushNumber(L, kind != 0 ? freeBytes : usedBytes);
  return 1;
}

// ---- The current directory ----------------------------------------------------------

// The directory stays current for the rest of the run; the first one that
// was current is kept in the player state for the shutdown.
VmCommandResult DosChangeDirectory(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckPathArg(L, 1);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  zvLock* examined;
  zvFileInfo info;
  int32_t code = LockAndExamine(path, &examined, &info);
  if (code != 0) return code;
  zvOwnedLock lock(examined);
  // A non-directory is named by the lock's full name when GetLockName gives one, else by the path
  // as written.
  if (!info.isDirectory) {
    char name[ZV_FULL_NAME_SIZE];
    SetErrorArgText(GetLockName(lock.get(), name, sizeof name) ? name : path);
    code = ZV_ERR_NOT_A_DIRECTORY;
  }
  // ChangeCurrentDir runs only when the checks passed and gives the lock current before; null
  // means no change, reported with the earlier code or, without one, ZV_ERR_CANNOT_LOCK.
  zvOwnedLock previous(code == 0 ? ChangeCurrentDir(lock.get()) : nullptr);
  if (previous == nullptr) return code != 0 ? code : ZV_ERR_CANNOT_LOCK;
  lock.release();  // the current directory's now
  zvPlayerState* state = GetPlayerState(L);
  // Only the first successful change records anything: startDirFd below zero means nothing is
  // recorded yet, and it then gets a copy of the previous lock's descriptor.
  if (state != nullptr && state->startDirFd < 0) state->startDirFd = CopyLockDescriptor(previous.get());
  return 0;
}

// ---- Making directories ---------------------------------------------------------------

// The prefix as a directory: one that exists must be a directory, a missing
// one is made. One that another program made between the look and the make
// is there as asked.
static int32_t SecureDirectory(const char* prefix) {
  zvLock* lock = LockPath(prefix, 0);
  if (lock == nullptr && CreateDirectory(prefix) == 0) return 0;
  // When the make failed, a second lock finds an object that appeared meanwhile; it still has to
  // pass the directory test below.
  if (lock == nullptr) lock = LockPath(prefix, 0);
  if (lock == nullptr) return ZV_ERR_CANNOT_MAKE_DIRECTORY;
  zvFileInfo info;
  int32_t code = ExamineLock(lock, &info);
  UnlockPath(lock);
  // A failed examination and an existing object that is no directory both give
  // ZV_ERR_CANNOT_MAKE_DIRECTORY.
  return code == 0 && info.isDirectory ? 0 : ZV_ERR_CANNOT_MAKE_DIRECTORY;
}

int32_t MakePath(const char* path) {
  if (!HostCanHoldPath(path)) {  // refused before any directory on its way is made
    SetErrorArgText(path);
    return ZV_ERR_CANNOT_MAKE_DIRECTORY;
  }
  size_t length = std::strlen(path);
  // One buffer the size of the whole path holds every prefix in turn.
  char* prefix = static_cast<char*>(std::malloc(length + 1));
  if (prefix == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  int32_t code = 0;
  // Prefixes end at each slash after the first character and at the end, shortest first, stopping
  // at the first failure: "a/b/c" checks "a", "a/b", "a/b/c". Starting at 1 keeps a leading slash
  // from giving an empty prefix.
  for (size_t i = 1; i <= length && code == 0; i++) {
    if (i < length && path[i] != '/') continue;
    std::memcpy(prefix, path, i);
    prefix[i] = '\0';
    code = SecureDirectory(prefix);
  }
  std::free(prefix);
  if (code != 0) {
    SetErrorArgText(path);
    return ZV_ERR_CANNOT_MAKE_DIRECTORY;
  }
  return 0;
}

VmCommandResult DosMakeDirectory(VmThread* L) {
  CheckArgCount(L, 1, 1);
  const char* path = CheckNamedPathArg(L, 1);
  if (path == nullptr) return ZV_ERR_WRONG_USAGE;
  return MakePath(path);
}

// ---- Renaming ---------------------------------------------------------------------------

// Renames inside the directory of path, to the file part of the new name;
// an object already there is never replaced.
VmCommandResult DosRename(VmThread* L) {
  CheckArgCount(L, 2, 2);
  const char* path = CheckNamedPathArg(L, 1);
  const char* newName = CheckNamedPathArg(L, 2);
  if (path == nullptr || newName == nullptr) return ZV_ERR_WRONG_USAGE;
  // Only the file part of the new name is used; any directory in it is ignored, so the object
  // stays in its own directory.
  const char* file = newName + GetFilePart(newName);
  char target[ZV_HOST_PATH_SIZE];
  // The target starts as path's first cut characters, its directory part as GetPathPart measures
  // it; cut must leave room for the terminator.
  size_t cut = GetPathPart(path);
  if (cut >= sizeof target) return ZV_ERR_CANNOT_RENAME;
  std::memcpy(target, path, cut);
  target[cut] = '\0';
  if (!AppendPathPart(target, file, sizeof target)) return ZV_ERR_CANNOT_RENAME;
  return RenamePath(path, target) ? 0 : ZV_ERR_CANNOT_RENAME;
}

// ---- Patterns -----------------------------------------------------------------------------

VmCommandResult DosMatchPattern(VmThread* L) {
  CheckArgCount(L, 2, 2);
  const char* name = CheckStringArg(L, 1, nullptr);
  const char* pattern = CheckStringArg(L, 2, nullptr);
  // The pattern is parsed into a path-size buffer in the form MatchWildcard reads, and the buffer
  // is freed before the flag is pushed.
  char* parsed = AllocPathBuffer();
  if (parsed == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  ParseWildcard(pattern, parsed);
  bool match = MatchWildcard(parsed, name);
  FreePathBuffer(parsed);
  return PushFlag(L, match);
}
