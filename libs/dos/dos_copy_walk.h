// What CopyFile and DeleteFile share: the walk over a tree through directory
// locks, the wildcard applied to every name met, and the script callback.
//
// A walk reaches every entry through the lock of the directory that holds
// it, never through the current directory or a path text: a callback that
// changes the current directory or renames a directory on the way cannot
// send the walk elsewhere. A symbolic link is an entry like a file; no walk
// goes through one into a directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/examine.h"
#include "platform/files/locks.h"

struct VmThread;

// How deep a walk goes below its start: each level holds a few descriptors.
enum { ZV_WALK_DEPTH_MAX = 200 };

struct zvDosWalk {
  VmThread* L;
  int callback;    // stack index of the script callback; 0: none
  int userdata;    // stack index of the user data; 0: none
  char* pattern;   // the parsed wildcard of the walk, or null
  int32_t depth;   // levels below the start
};

// An entry: its name in the directory parent, or, with no parent, a path of
// its own (the top of a walk, as the script named it).
struct zvWalkEntry {
  const zvLock* parent;
  const char* name;
};

// The path through which the entry is reached: the parent's descriptor and
// the name. False when it does not fit.
bool WalkEntryPath(const zvWalkEntry* entry, char* out, size_t size);
// The entry's full name for callbacks and messages ("" when it has none).
void WalkEntryFullName(const zvWalkEntry* entry, char* out, size_t size);
// The entry's own name: for a path, its last component.
const char* WalkEntryName(const zvWalkEntry* entry);
// Locks the entry (shared); null when it cannot be locked.
zvLock* LockWalkEntry(const zvWalkEntry* entry);
// ZV_ERR_CANNOT_LOCK with the entry's full name in ErrorArgText.
int32_t WalkLockFailure(const zvWalkEntry* entry);
// The comment, or the date stamp and attribute flags, of info given to the
// entry (failures are not reported: the copy itself stands).
void SetEntryComment(const zvWalkEntry* entry, const zvFileInfo* info);
void SetEntryStampAndFlags(const zvWalkEntry* entry, const zvFileInfo* info);

// Parses the last component of path into the walk's pattern buffer (which
// the caller allocated with AllocPathBuffer) when it holds wildcards: then
// the position where the directory part ends, to cut the path there; else
// -1 and the walk has no pattern.
int64_t ParseWalkPattern(zvDosWalk* walk, char* buffer, const char* path);
// True when the walk has no pattern or the name matches it.
bool WalkMatches(const zvDosWalk* walk, const char* name);

// What a callback is told; null texts and progress off leave their keys out.
struct zvDosMessage {
  int32_t action;
  const char* file;         // "file" (DeleteFile)
  const char* source;       // "source" (CopyFile)
  const char* destination;  // "destination" (CopyFile)
  bool progress;            // "copied" and "filesize" (CopyFile's status calls)
  double copied, fileSize;
};

// Calls the walk's callback with a new message table (and "userdata" when
// the script gave one) at a raised callback depth, in one protected call.
// Returns 0 with *answer the first result read as a number (0 and
// *answerCode 1189 when it is none), the code an error in the callback
// raised, or ZV_ERR_USER_ABORT when the player is ending (QuitFlag) after it.
int32_t RunDosCallback(zvDosWalk* walk, const zvDosMessage* message, double* answer, int32_t* answerCode);
