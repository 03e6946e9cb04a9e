// CopyFile: one file, or the contents of a directory tree, into a
// directory, optionally only the entries whose names match a wildcard, with
// a script callback asked before an existing file is replaced and told the
// progress of every file.
//
// No copy can cost the old target its data: a file is written to a new file
// beside the target, which takes the target's place only when the whole
// copy has succeeded; after any failure or abort the target is as it was and
// the new file is gone. A file is never copied onto itself, and a directory
// never into its own tree.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_copy_walk.h"
#include "libs/dos/dos_paths.h"
#include "platform/files/assigns.h"
#include "platform/files/chunk_file.h"
#include "platform/files/comments.h"
#include "platform/files/date_stamps.h"
#include "platform/files/directory_scan.h"
#include "platform/files/examine.h"
#include "platform/files/file_operations.h"
#include "platform/files/path_text.h"
#include "platform/files/protection.h"
#include "platform/files/replace_file.h"
#include "platform/system/signals.h"
#include "player/runtime.h"

enum { COPYFILE_STATUS = 0, COPYFILE_OVERWRITE = 1, COPYFILE_UNPROTECT = 2, ZV_COPY_BLOCK = 16384 };

struct zvCopyWalk {
  zvDosWalk walk;
  zvLock* destination;  // the top target directory
  uint8_t* block;       // ZV_COPY_BLOCK bytes
};

static bool SameObject(const zvLock* a, const zvLock* b) { return a->device == b->device && a->inode == b->inode; }

// ---- One file -------------------------------------------------------------------

static int32_t AskCopy(zvCopyWalk* c, const zvDosMessage* m, double* answer, int32_t* answerCode) {
  return RunDosCallback(&c->walk, m, answer, answerCode);
}

// Whether an existing target may be replaced: *skip is set when it stays.
static int32_t CheckTarget(zvCopyWalk* c, const zvLock* source, const char* sourceFull, const char* target,
                           const char* targetFull, bool* skip) {
  zvLock* existing = LockPath(target, 0);
  if (existing == nullptr) return 0;
  zvFileInfo info;
  int32_t code = ExamineLock(existing, &info);
  bool same = SameObject(existing, source);
  UnlockPath(existing);
  if (code != 0) return code;
  if (same) return ZV_ERR_WRONG_USAGE;  // a file onto itself
  if (info.isDirectory) {
    SetErrorArgText(targetFull);
    return ZV_ERR_CANNOT_WRITE_FILE;
  }
  bool isProtected = (info.flags & FILEATTR_DELETE_USR) == 0 || (info.flags & FILEATTR_WRITE_USR) == 0;
  if (c->walk.callback == 0) {
    *skip = isProtected;
    return 0;
  }
  double answer;
  int32_t answerCode;
  zvDosMessage m = {};
  m.action = COPYFILE_OVERWRITE;
  m.source = sourceFull;
  m.destination = targetFull;
  code = AskCopy(c, &m, &answer, &answerCode);
  if (code == 0 && isProtected && answer != 0 && answer != -1) {
    m.action = COPYFILE_UNPROTECT;
    m.source = nullptr;
    code = AskCopy(c, &m, &answer, &answerCode);
    // Unprotected as the script asked; a file this user may not change
    // stays protected, and its replacement is refused.
    if (code == 0 && answer != 0 && answer != -1) SetFileProtection(target, FILEATTR_NORMAL);
  }
  if (code == 0 && answer == -1) code = ZV_ERR_USER_ABORT;
  *skip = answer == 0;
  return code;
}

// The blocks of in into out, telling the callback after each one. A break
// stops the copy between two blocks and ends the script.
static int32_t CopyBlocks(zvCopyWalk* c, zvChunkFile* in, zvChunkFile* out, zvDosMessage* status) {
  for (;;) {
    if (TakeBreakSignal() != 0 || vmEngine.QuitFlag != 0) return ZV_ERR_USER_ABORT;
    int32_t got = ReadChunkFile(in, c->block, ZV_COPY_BLOCK);
    if (got < 0) return ZV_ERR_SHORT_READ;
    if (got == 0) return 0;
    if (WriteChunkFile(out, c->block, got) != got) return ZV_ERR_SHORT_WRITE;
    status->copied += got;
    if (c->walk.callback == 0) continue;
    double answer;
    int32_t answerCode;
    int32_t code = AskCopy(c, status, &answer, &answerCode);
    if (code == 0) code = answerCode;
    if (code == 0 && answer == 1) code = ZV_ERR_USER_ABORT;
    if (code != 0) return code;
  }
}

// Copies the locked source file to target through a replacement file, which
// takes the source's comment, date and flags before it replaces the target
// (a device or FIFO at the target is written into, and keeps its own).
static int32_t CopyData(zvCopyWalk* c, const zvLock* source, const char* sourceFull, const char* target,
                        const char* targetFull) {
  zvFileInfo info;
  int32_t code = ExamineLock(source, &info);
  if (code != 0) return code;
  char sourcePath[ZV_DESCRIPTOR_PATH_SIZE];
  DescriptorPath(source->fd, sourcePath, sizeof sourcePath);
  SetErrorArgText(sourceFull);
  zvOwnedChunkFile in(OpenChunkFile(sourcePath, ZV_FILE_READ_ANY));
  if (in == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  zvReplacement out;
  if (!CreateReplacementFile(target, &out)) {
    SetErrorArgText(targetFull);
    return ZV_ERR_CANNOT_WRITE_FILE;
  }
  zvDosMessage status = {};
  status.action = COPYFILE_STATUS;
  status.source = sourceFull;
  status.destination = targetFull;
  status.progress = true;
  status.fileSize = in->size;
  code = CopyBlocks(c, in.get(), out.file, &status);
  in.reset();
  if (code == 0 && FlushChunkFile(out.file) != 0) {
    SetErrorArgText(targetFull);
    code = ZV_ERR_SHORT_WRITE;
  }
  if (code != 0) {
    DiscardReplacementFile(&out);
    return code;
  }
  // A device or FIFO written in place keeps what it has. A file gets the
  // source's group and other bits, never more than the file it replaces
  // had (a private file, or a copy of one, stays private), and its owner's
  // bits from the source's protection flags.
  struct stat sourceStat;
  if (out.inPlace != ZV_REPLACE_STREAM) {
    SetDescriptorComment(out.file->fd, info.comment);
    SetDescriptorDateStamp(out.file->fd, &info.stamp);
    if (fstat(source->fd, &sourceStat) != 0) sourceStat.st_mode = 0;
    TakeGroupAndOtherModes(out.file->fd, sourceStat.st_mode, out.replaces != 0);
    SetDescriptorProtection(out.file->fd, info.flags);
  }
  if (!CommitReplacementFile(&out)) {
    SetErrorArgText(targetFull);
    return ZV_ERR_CANNOT_WRITE_FILE;
  }
  return 0;
}

// One file of the walk (or the file the script named) to target. The source
// is locked here unless the caller holds its lock.
static int32_t CopyEntry(zvCopyWalk* c, const zvWalkEntry* entry, const zvLock* held, const char* target,
                         const char* targetFull) {
  if (!WalkMatches(&c->walk, WalkEntryName(entry))) return 0;
  char sourceFull[ZV_HOST_PATH_SIZE];
  WalkEntryFullName(entry, sourceFull, sizeof sourceFull);
  zvOwnedLock own(held == nullptr ? LockWalkEntry(entry) : nullptr);
  const zvLock* source = held != nullptr ? held : own.get();
  if (source == nullptr) {
    SetErrorArgText(sourceFull);
    return ZV_ERR_CANNOT_LOCK;
  }
  bool skip = false;
  int32_t code = CheckTarget(c, source, sourceFull, target, targetFull, &skip);
  if (code == 0 && !skip) code = CopyData(c, source, sourceFull, target, targetFull);
  return code;
}

// A file or link met in the walk, copied into the target directory under its
// own name. A link is copied as the file it points at; a link to a directory
// or to nothing is left out.
static int32_t CopyWalkFile(zvCopyWalk* c, const zvWalkEntry* entry, bool isLink, const zvLock* targetDir) {
  zvWalkEntry targetEntry = {targetDir, entry->name};
  char target[ZV_HOST_PATH_SIZE], targetFull[ZV_HOST_PATH_SIZE];
  if (!WalkEntryPath(&targetEntry, target, sizeof target)) return ZV_ERR_CANNOT_WRITE_FILE;
  WalkEntryFullName(&targetEntry, targetFull, sizeof targetFull);
  if (!isLink) return CopyEntry(c, entry, nullptr, target, targetFull);
  if (!WalkMatches(&c->walk, entry->name)) return 0;
  zvLock* lock = LockWalkEntry(entry);
  if (lock == nullptr) return 0;
  zvFileInfo info;
  int32_t code = ExamineLock(lock, &info);
  if (code == 0 && !info.isDirectory) code = CopyEntry(c, entry, lock, target, targetFull);
  UnlockPath(lock);
  return code;
}

// ---- Trees -----------------------------------------------------------------------

static int32_t CopyTree(zvCopyWalk* c, const zvLock* source, const zvLock* target, const zvWalkEntry* targetEntry);

// A directory the copy made for a source directory is no more open to
// other users than that source (less the umask), as a copied file is not:
// a private directory's copy keeps the files it holds private too.
static void TakeSourceDirectoryModes(const zvLock* made, const zvLock* source, bool keepFewer) {
  struct stat st;
  if (fstat(source->fd, &st) == 0) TakeGroupAndOtherModes(made->fd, st.st_mode, keepFewer);
}

// The target directory of a subdirectory: made when missing, private until
// it is given the source's modes (one that another program made meanwhile
// is taken as it is); it must be a real directory.
static zvLock* SecureTargetDirectory(const zvWalkEntry* targetEntry, const zvLock* source, int32_t* code) {
  char path[ZV_HOST_PATH_SIZE], full[ZV_HOST_PATH_SIZE];
  WalkEntryFullName(targetEntry, full, sizeof full);
  *code = ZV_ERR_CANNOT_MAKE_DIRECTORY;
  if (!WalkEntryPath(targetEntry, path, sizeof path)) {
    SetErrorArgText(full);
    return nullptr;
  }
  zvOwnedLock lock(LockPath(path, 0));
  bool made = false;
  if (lock == nullptr) {
    made = CreateDirectory(path, S_IRWXU) == 0;
    lock.reset(LockPath(path, 0));
  }
  zvFileInfo info;
  if (lock != nullptr && !lock->viaLink && ExamineLock(lock.get(), &info) == 0 && info.isDirectory) {
    if (made) TakeSourceDirectoryModes(lock.get(), source, false);
    *code = 0;
    return lock.release();
  }
  SetErrorArgText(full);
  return nullptr;
}

// A subdirectory met in the walk, copied to the directory of its name in
// the target directory. An entry that is no longer a real directory when it
// is locked is copied as a link would be.
static int32_t CopySubtree(zvCopyWalk* c, const zvWalkEntry* entry, const zvLock* targetDir) {
  zvOwnedLock source(LockWalkEntry(entry));
  if (source == nullptr) return WalkLockFailure(entry);
  zvFileInfo info;
  int32_t code = ExamineLock(source.get(), &info);
  if (code == 0 && (!info.isDirectory || source->viaLink)) {
    source.reset();
    return CopyWalkFile(c, entry, true, targetDir);
  }
  if (code == 0 && SameObject(source.get(), c->destination)) code = ZV_ERR_WRONG_USAGE;  // into its own tree
  zvWalkEntry targetEntry = {targetDir, entry->name};
  zvOwnedLock target(code == 0 ? SecureTargetDirectory(&targetEntry, source.get(), &code) : nullptr);
  if (code == 0) code = CopyTree(c, source.get(), target.get(), &targetEntry);
  return code;
}

// The contents of the locked source directory into the locked target
// directory, which then gets the source's comment, date and flags.
static int32_t CopyTree(zvCopyWalk* c, const zvLock* source, const zvLock* target, const zvWalkEntry* targetEntry) {
  zvDosWalk* w = &c->walk;
  if (w->depth >= ZV_WALK_DEPTH_MAX) return ZV_ERR_INTERNAL_LIMIT;
  if (SameObject(source, target)) return ZV_ERR_WRONG_USAGE;
  zvFileInfo info;
  int32_t code = ExamineLock(source, &info);
  if (code != 0) return code;
  zvDirScan* scan;
  if (BeginDirScan(source, &scan) != 0) return ZV_ERR_CANNOT_EXAMINE;  // the scan named the directory
  SetEntryComment(targetEntry, &info);
  w->depth++;
  const char* name;
  int32_t isDirectory;
  while (code == 0 && NextDirEntry(source, scan, &name, &isDirectory, nullptr)) {
    zvWalkEntry child = {source, name};
    if (!isDirectory) {
      code = CopyWalkFile(c, &child, scan->isLink != 0, target);
    } else if (WalkMatches(w, name)) {
      code = CopySubtree(c, &child, target);
    }
  }
  w->depth--;
  EndDirScan(scan);
  SetEntryStampAndFlags(targetEntry, &info);
  return code;
}

// ---- The command -------------------------------------------------------------------

// True when the full name is top or lies inside it.
static bool IsInside(const char* name, const char* top) {
  size_t n = std::strlen(top);
  if (n == 0 || std::strncmp(name, top, n) != 0) return false;
  return name[n] == '\0' || name[n] == '/' || top[n - 1] == '/';
}

// Whether a walk enters every directory of the path, whose components are
// separated by slashes: one with a pattern enters only those whose names
// match it. A "." or ".." may lead anywhere, so it counts as entered.
static bool WalkEnters(const zvDosWalk* w, const char* path) {
  char name[ZV_ENTRY_NAME_SIZE];
  while (*path != '\0') {
    size_t n = std::strcspn(path, "/");
    if (n > 0) {
      if (n >= sizeof name) return true;
      std::memcpy(name, path, n);
      name[n] = '\0';
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return true;
      if (!WalkMatches(w, name)) return false;
    }
    path += n;
    if (*path == '/') path++;
  }
  return true;
}

// Whether the walk of the directory top reaches the directory of the full
// name, and then whatever still to be made of rest below it.
static bool WalkReaches(const zvDosWalk* w, const char* top, const char* name, const char* rest) {
  return IsInside(name, top) && WalkEnters(w, name + std::strlen(top)) && WalkEnters(w, rest);
}

// Whether the walk of the directory top would reach the destination once
// it is made: its deepest part that exists already decides where it lies.
static bool WalkReachesDestination(const zvDosWalk* w, const char* destination, const char* top) {
  size_t length = std::strlen(destination);
  zvOwnedMemory<char> held = AllocOwned<char>(length + 1);
  char* probe = held.get();
  if (probe == nullptr) return true;
  std::memcpy(probe, destination, length + 1);
  bool reached = false;
  for (;;) {
    zvLock* lock = LockPath(probe, 0);
    if (lock != nullptr) {
      char name[ZV_HOST_PATH_SIZE];
      reached = GetLockName(lock, name, sizeof name) && WalkReaches(w, top, name, destination + length);
      UnlockPath(lock);
      break;
    }
    size_t cut = GetPathPart(probe);
    if (probe[0] == '\0' || cut >= length) break;
    probe[cut] = '\0';
    length = cut;
  }
  return reached;
}

// The destination directory, made when missing (*made then set); null
// with the code.
static zvLock* LockDestination(const char* destination, int32_t* code, bool* made) {
  zvLock* lock = LockPath(destination, 0);
  if (lock != nullptr) return lock;
  *made = true;
  *code = MakePath(destination);
  if (*code != 0) return nullptr;
  lock = LockPath(destination, 0);
  if (lock == nullptr) {
    SetErrorArgText(destination);
    *code = ZV_ERR_CANNOT_LOCK;
  }
  return lock;
}

// The file the script named into the locked destination directory, under
// the new name or its own.
static int32_t CopyTopFile(zvCopyWalk* c, const zvLock* source, const char* sourcePath, const char* targetDir,
                           const char* newName) {
  char target[ZV_HOST_PATH_SIZE];
  std::snprintf(target, sizeof target, "%s", targetDir);
  const char* name = newName != nullptr ? newName : sourcePath + GetFilePart(sourcePath);
  if (!AppendPathPart(target, name, sizeof target)) {
    SetErrorArgText(targetDir);
    return ZV_ERR_CANNOT_WRITE_FILE;
  }
  zvWalkEntry entry = {nullptr, sourcePath};
  return CopyEntry(c, &entry, source, target, target);
}

// treeTop: the full name of a source directory, whose walk must not reach
// the destination.
static int32_t CopyToDestination(zvCopyWalk* c, const zvLock* source, const char* treeTop, const char* sourcePath,
                                 const char* destination, const char* newName) {
  int32_t code = 0;
  bool made = false;
  zvLock* target = LockDestination(destination, &code, &made);
  if (target == nullptr) return code;
  // A destination made for a directory's contents is that directory's copy.
  if (made && treeTop != nullptr) TakeSourceDirectoryModes(target, source, true);
  char targetFull[ZV_HOST_PATH_SIZE];
  if (!GetLockName(target, targetFull, sizeof targetFull)) {
    SetErrorArgText(destination);
    code = ZV_ERR_CANNOT_LOCK;
  } else if (treeTop != nullptr && WalkReaches(&c->walk, treeTop, targetFull, "")) {
    code = ZV_ERR_WRONG_USAGE;
  } else if (treeTop != nullptr) {
    c->destination = target;
    zvWalkEntry targetEntry = {nullptr, targetFull};
    code = CopyTree(c, source, target, &targetEntry);
  } else {
    code = CopyTopFile(c, source, sourcePath, targetFull, newName);
  }
  UnlockPath(target);
  return code;
}

static int32_t CopyTop(zvCopyWalk* c, const char* sourcePath, const char* destination, const char* newName) {
  zvLock* source = LockPath(sourcePath, 0);
  if (source == nullptr) {
    SetErrorArgText(sourcePath);
    return ZV_ERR_CANNOT_LOCK;
  }
  zvFileInfo info;
  char sourceFull[ZV_HOST_PATH_SIZE];
  int32_t code = ExamineLock(source, &info);
  if (code == 0 && !GetLockName(source, sourceFull, sizeof sourceFull)) {
    SetErrorArgText(sourcePath);
    code = ZV_ERR_CANNOT_LOCK;
  }
  if (code == 0 && info.isDirectory && newName != nullptr) {
    code = ZV_ERR_WRONG_USAGE;
  } else if (code == 0 && info.isDirectory && WalkReachesDestination(&c->walk, destination, sourceFull)) {
    code = ZV_ERR_WRONG_USAGE;  // a directory into its own tree
  } else if (code == 0 && (info.isDirectory || c->walk.pattern == nullptr)) {  // a file holds no names to match
    code = CopyToDestination(c, source, info.isDirectory ? sourceFull : nullptr, sourcePath, destination, newName);
  }
  UnlockPath(source);
  return code;
}

VmCommandResult DosCopyFile(VmThread* L) {
  CheckArgCount(L, 2, 5);
  const char* given = CheckPathArg(L, 1);
  const char* destination = CheckPathArg(L, 2);
  const char* newName = VmGetTop(L) >= 3 ? CheckPathArg(L, 3) : "";
  int top = VmGetTop(L);
  if (top >= 4) CheckFunctionArg(L, 4);
  if (given == nullptr || destination == nullptr || newName == nullptr) return ZV_ERR_WRONG_USAGE;
  if (given[0] == '\0' && destination[0] == '\0') return ZV_ERR_WRONG_USAGE;
  zvCopyWalk c = {};
  c.walk = {L, top >= 4 ? 4 : 0, top >= 5 ? 5 : 0, nullptr, 0};
  size_t length = std::strlen(given);
  zvOwnedMemory<char> sourcePath = AllocOwned<char>(length + 1);
  zvOwnedPathBuffer patternBuffer(AllocPathBuffer());
  zvOwnedMemory<uint8_t> block = AllocOwned<uint8_t>(ZV_COPY_BLOCK);
  if (sourcePath == nullptr || patternBuffer == nullptr || block == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  c.block = block.get();
  std::memcpy(sourcePath.get(), given, length + 1);
  int64_t cut = ParseWalkPattern(&c.walk, patternBuffer.get(), sourcePath.get());
  if (cut >= 0) sourcePath.get()[cut] = '\0';
  int32_t code = CopyTop(&c, sourcePath.get(), destination, newName[0] != '\0' ? newName : nullptr);
  return code == ZV_ERR_USER_ABORT ? 0 : code;
}
