// DeleteFile: a file, a symbolic link, or a directory tree, optionally only
// the entries whose names match a wildcard, with a script callback asked
// before each deletion and before unprotecting a delete-protected entry.
//
// Only files, links and empty directories are ever deleted: a tree goes
// entry by entry from the bottom up, and a directory that still holds an
// entry the walk left in place (protected, skipped by the callback, or not
// matching the wildcard) stays too. A path that ends in "." or "..", and the
// root directory, are refused.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_copy_walk.h"
#include "libs/dos/dos_paths.h"
#include "platform/files/assigns.h"
#include "platform/files/directory_scan.h"
#include "platform/files/examine.h"
#include "platform/files/file_operations.h"
#include "platform/files/path_text.h"
#include "platform/files/protection.h"
#include "player/runtime.h"

enum { DELETEFILE_STATUS = 0, DELETEFILE_UNPROTECT = 1 };

static int32_t AskDelete(zvDosWalk* w, int32_t action, const zvWalkEntry* e, double* answer) {
  char full[ZV_HOST_PATH_SIZE];
  WalkEntryFullName(e, full, sizeof full);
  zvDosMessage m = {};
  m.action = action;
  m.file = full;
  int32_t answerCode;
  return RunDosCallback(w, &m, answer, &answerCode);
}

// One file, link or (emptied) directory. *left is set when it stays.
static int32_t DeleteEntry(zvDosWalk* w, const zvWalkEntry* e, bool isLink, bool* left) {
  if (!WalkMatches(w, WalkEntryName(e))) {
    *left = true;
    return 0;
  }
  char path[ZV_HOST_PATH_SIZE];
  if (!WalkEntryPath(e, path, sizeof path)) return ZV_ERR_CANNOT_DELETE;
  bool isProtected = false;
  if (!isLink) {  // a link carries no protection of its own
    zvLock* lock = LockPath(path, 0);
    if (lock == nullptr) return ZV_ERR_CANNOT_DELETE;
    zvFileInfo info;
    int32_t code = ExamineLock(lock, &info);
    UnlockPath(lock);
    if (code != 0) return code;
    isProtected = (info.flags & FILEATTR_DELETE_USR) == 0;
  }
  double answer;
  if (isProtected) {
    if (w->callback == 0) {
      *left = true;
      return 0;
    }
    int32_t code = AskDelete(w, DELETEFILE_UNPROTECT, e, &answer);
    if (code != 0) return code;
    if (answer == -1) return ZV_ERR_USER_ABORT;
    if (answer == 0) {
      *left = true;
      return 0;
    }
    SetFileProtection(path, FILEATTR_NORMAL);
  }
  if (w->callback != 0) {
    int32_t code = AskDelete(w, DELETEFILE_STATUS, e, &answer);
    if (code != 0) return code;
    if (answer == 1) return ZV_ERR_USER_ABORT;
  }
  return DeletePath(path) ? 0 : ZV_ERR_CANNOT_DELETE;
}

static int32_t DeleteTree(zvDosWalk* w, const zvLock* directory, const zvWalkEntry* self, bool* left);

// A directory met in a walk, locked through its parent. An entry that is
// no longer a real directory when it is locked is deleted as what it is.
static int32_t DeleteSubtree(zvDosWalk* w, const zvWalkEntry* e, bool* left) {
  zvLock* lock = LockWalkEntry(e);
  if (lock == nullptr) return WalkLockFailure(e);
  zvFileInfo info;
  int32_t code = ExamineLock(lock, &info);
  if (code == 0) {
    code = info.isDirectory && !lock->viaLink ? DeleteTree(w, lock, e, left)
                                                : DeleteEntry(w, e, lock->viaLink != 0, left);
  }
  UnlockPath(lock);
  return code;
}

// Everything the locked directory holds, then the directory itself through
// self (null: it stays).
static int32_t DeleteTree(zvDosWalk* w, const zvLock* directory, const zvWalkEntry* self, bool* left) {
  if (w->depth >= ZV_WALK_DEPTH_MAX) return ZV_ERR_INTERNAL_LIMIT;
  zvDirScan* scan;
  int32_t code = BeginDirScan(directory, &scan);
  if (code != 0) return code;
  w->depth++;
  bool kept = false;
  const char* name;
  int32_t isDirectory;
  while (code == 0 && NextDirEntry(directory, scan, &name, &isDirectory, nullptr)) {
    zvWalkEntry child = {directory, name};
    if (!isDirectory) {
      code = DeleteEntry(w, &child, scan->isLink != 0, &kept);
    } else if (WalkMatches(w, name)) {
      code = DeleteSubtree(w, &child, &kept);
    } else {
      kept = true;
    }
  }
  w->depth--;
  EndDirScan(scan);
  if (code != 0) return code;
  if (kept) {
    *left = true;
    return 0;
  }
  return self != nullptr ? DeleteEntry(w, self, false, left) : 0;
}

// The top of the walk as the script named it (path), reached through its
// parent directory when it has one.
static int32_t DeleteTop(zvDosWalk* w, const char* path, bool keep) {
  zvOwnedLock top(LockPath(path, 0));
  if (top == nullptr && IsAbsentError(errno)) return 0;  // nothing there: nothing to do
  if (top == nullptr) {
    SetErrorArgText(path);
    return ZV_ERR_CANNOT_DELETE;
  }
  zvFileInfo info;
  int32_t code = ExamineLock(top.get(), &info);
  char full[ZV_HOST_PATH_SIZE];
  if (code == 0 && GetLockName(top.get(), full, sizeof full) && std::strcmp(full, "/") == 0) code = ZV_ERR_WRONG_USAGE;
  if (code != 0) return code;
  bool left = false;
  if (keep) {  // the contents of a directory, which a file has none of
    if (info.isDirectory) code = DeleteTree(w, top.get(), nullptr, &left);
    return code;
  }
  bool isLink = top->viaLink != 0;
  top.reset();
  // The parent is locked first and the entry found through it again.
  size_t cut = GetPathPart(path), file = GetFilePart(path);
  zvOwnedMemory<char> parentPath = AllocOwned<char>(cut + 1);
  if (parentPath == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  std::memcpy(parentPath.get(), path, cut);
  parentPath.get()[cut] = '\0';
  zvOwnedLock parent(path[file] != '\0' ? LockPath(parentPath.get(), 0) : nullptr);
  zvWalkEntry entry = {parent.get(), parent != nullptr ? path + file : path};
  if (info.isDirectory && !isLink) {
    code = DeleteSubtree(w, &entry, &left);
  } else {
    code = DeleteEntry(w, &entry, isLink, &left);
  }
  return code;
}

// True when the last component of path, slashes at the end aside, is "."
// or "..": a name for a directory seen from elsewhere, never one to delete.
static bool EndsInDotName(const char* path) {
  size_t end = std::strlen(path);
  while (end > 0 && path[end - 1] == '/') end--;
  size_t start = end;
  while (start > 0 && path[start - 1] != '/' && path[start - 1] != ':') start--;
  size_t n = end - start;
  return (n == 1 || n == 2) && std::strncmp(path + start, "..", n) == 0;
}

VmCommandResult DosDeleteFile(VmThread* L) {
  CheckArgCount(L, 1, 3);
  const char* given = CheckPathArg(L, 1);
  int top = VmGetTop(L);
  if (top >= 2) CheckFunctionArg(L, 2);
  if (given == nullptr || given[0] == '\0' || EndsInDotName(given)) return ZV_ERR_WRONG_USAGE;
  zvDosWalk walk = {L, top >= 2 ? 2 : 0, top >= 3 ? 3 : 0, nullptr, 0};
  zvOwnedPathBuffer patternBuffer(AllocPathBuffer());
  size_t length = std::strlen(given);
  zvOwnedMemory<char> held = AllocOwned<char>(length + 1);
  char* path = held.get();
  if (patternBuffer == nullptr || path == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  std::memcpy(path, given, length + 1);
  int64_t cut = ParseWalkPattern(&walk, patternBuffer.get(), path);
  bool keep = cut >= 0 || path[length - 1] == '/' || path[length - 1] == '\\';
  if (cut >= 0) path[cut] = '\0';
  int32_t code = DeleteTop(&walk, path, keep);
  return code == ZV_ERR_USER_ABORT ? 0 : code;
}
