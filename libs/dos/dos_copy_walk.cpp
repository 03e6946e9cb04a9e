// Walk entries, the walk's wildcard and the script callback of CopyFile and
// DeleteFile.
#include "libs/dos/dos_copy_walk.h"

#include <cstdio>
#include <cstring>

#include "base/error_codes.h"
#include "libs/dos/dos_paths.h"
#include "player/broker.h"
#include "platform/files/assigns.h"
#include "platform/files/comments.h"
#include "platform/files/date_stamps.h"
#include "platform/files/path_text.h"
#include "platform/files/protection.h"
#include "platform/files/wildcard.h"
#include "player/runtime.h"
#include "vm/api.h"
#include "vm/aux.h"

// ---- Entries ---------------------------------------------------------------------

static bool Fits(int n, size_t size) { return n >= 0 && size_t(n) < size; }

// The path starts from the parent's descriptor rather than its name, so renaming or moving the
// parent directory during a walk does not change what is reached; a top entry's own path is copied
// unchanged.
bool WalkEntryPath(const zvWalkEntry* entry, char* out, size_t size) {
  // Fits rejects both a negative snprintf result and truncation: a result equal to size means the
  // terminating zero displaced the last character.
  if (entry->parent == nullptr) return Fits(std::snprintf(out, size, "%s", entry->name), size);
  char directory[ZV_DESCRIPTOR_PATH_SIZE];
  DescriptorPath(entry->parent->fd, directory, sizeof directory);
  return Fits(std::snprintf(out, size, "%s/%s", directory, entry->name), size);
}

void WalkEntryFullName(const zvWalkEntry* entry, char* out, size_t size) {
  if (size == 0) return;
  if (entry->parent == nullptr) {
    // If expansion fails, the raw name is used, so callbacks always get some text.
    if (ExpandPathName(entry->name, out, size) != 0) std::snprintf(out, size, "%s", entry->name);
    return;
  }
  char directory[ZV_HOST_PATH_SIZE];
  // A parent whose name cannot be had leaves an empty directory, so the result becomes "/"
  // followed by the entry's name.
  if (!GetLockName(entry->parent, directory, sizeof directory)) directory[0] = '\0';
  size_t length = std::strlen(directory);
  // Only adds a separator when the directory lacks one: "a/" and "a" both give "a/name".
  const char* slash = length > 0 && directory[length - 1] == '/' ? "" : "/";
  std::snprintf(out, size, "%s%s%s", directory, slash, entry->name);
}

const char* WalkEntryName(const zvWalkEntry* entry) {
  // A top entry's name is a whole path, so the result points into it at the offset GetFilePart
  // reports.
  return entry->parent != nullptr ? entry->name : entry->name + GetFilePart(entry->name);
}

zvLock* LockWalkEntry(const zvWalkEntry* entry) {
  char path[ZV_HOST_PATH_SIZE];
  // A path too long to fit gives null like a failed lock, so callers report both through
  // WalkLockFailure.
  return WalkEntryPath(entry, path, sizeof path) ? LockPath(path, 0) : nullptr;
}

int32_t WalkLockFailure(const zvWalkEntry* entry) {
  char full[ZV_HOST_PATH_SIZE];
  WalkEntryFullName(entry, full, sizeof full);
  // The error text holds the full name rather than the descriptor path, so the message names what
  // the script sees.
  SetErrorArgText(full);
  return ZV_ERR_CANNOT_LOCK;
}

void SetEntryComment(const zvWalkEntry* entry, const zvFileInfo* info) {
  char path[ZV_HOST_PATH_SIZE];
  // A path that does not fit leaves the comment unchanged without an error.
  if (WalkEntryPath(entry, path, sizeof path)) SetFileComment(path, info->comment);
}

void SetEntryStampAndFlags(const zvWalkEntry* entry, const zvFileInfo* info) {
  char path[ZV_HOST_PATH_SIZE];
  if (!WalkEntryPath(entry, path, sizeof path)) return;
  SetFileDateStamp(path, &info->stamp);
  SetFileProtection(path, info->flags);
}

// ---- The pattern ---------------------------------------------------------------------

int64_t ParseWalkPattern(zvDosWalk* walk, char* buffer, const char* path) {
  // Cleared first, so a failed parse leaves no pattern and WalkMatches then accepts every name.
  walk->pattern = nullptr;
  if (!ParseWildcard(path + GetFilePart(path), buffer)) return -1;
  walk->pattern = buffer;
  // The caller cuts the path at this offset to keep its directory part.
  return int64_t(GetPathPart(path));
}

bool WalkMatches(const zvDosWalk* walk, const char* name) {
  return walk->pattern == nullptr || MatchWildcard(walk->pattern, name);
}

// ---- The callback ----------------------------------------------------------------------

static void PushMessage(zvDosWalk* walk, const zvDosMessage* m) {
  VmThread* L = walk->L;
  VmNewTable(L);
  SetTableNumber(L, "action", m->action);
  if (m->file != nullptr) SetTableString(L, "file", m->file);
  if (m->source != nullptr) SetTableString(L, "source", m->source);
  if (m->destination != nullptr) SetTableString(L, "destination", m->destination);
  if (m->progress) {
    SetTableNumber(L, "copied", m->copied);
    SetTableNumber(L, "filesize", m->fileSize);
  }
  // An index of 0 means no user data; otherwise the value in that stack slot is copied into the
  // table.
  if (walk->userdata != 0) {
    VmPushString(L, "userdata");
    VmPushValue(L, walk->userdata);
    // The stack now holds table, key and value, so -3 is the table.
    VmRawSet(L, -3);
  }
}

int32_t RunDosCallback(zvDosWalk* walk, const zvDosMessage* message, double* answer, int32_t* answerCode) {
  VmThread* L = walk->L;
  // The saved top is restored afterwards, so the function, its message and its result leave no
  // trace.
  int top = VmGetTop(L);
  VmPushValue(L, walk->callback);
  PushMessage(walk, message);
  SetAttribute(L, ZVA_CALLBACK_DEPTH, 1);
  // The call takes one argument and keeps one result; an error in the callback comes back as a
  // code instead of unwinding.
  int32_t code = VmProtectedCall(L, 1, 1, 0);
  SetAttribute(L, ZVA_CALLBACK_DEPTH, 0);
  *answer = 0;
  *answerCode = 0;
  // After an error the answer stays 0.
  if (code == 0) *answer = TryGetNumber(L, -1, answerCode);
  VmSetTop(L, top);
  // A pending quit overrides even a successful call.
  return vmEngine.QuitFlag != 0 ? ZV_ERR_USER_ABORT : code;
}
