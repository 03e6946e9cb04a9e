// The requester task: file and drawer requesters block, so they run on a
// thread of their own ("Zorvane requester task") while the main task keeps
// pumping events until the task reports the job done. One job at a time;
// the job record and the remembered drawer and file are shared by the two
// tasks without a lock: the hand-over orders every access.
#pragma once

#include <cstdint>

struct VmThread;

// What a file requester chose; owned by the caller (FreeFileSelection).
struct zvFileSelection {
  char* drawer;     // allocated text
  char* names;      // count names, each ended by a zero byte, in one block
  int32_t count;
  int32_t ok;       // 1 when the user chose
};

enum zvRequesterJobKind { ZV_JOB_QUIT = 0, ZV_JOB_FILE = 1, ZV_JOB_DRAWER = 2 };

struct zvRequesterJob {
  int32_t kind;
  int32_t mode;    // files: 1 multi-select, 2 save mode; drawers: 2 save mode
  int32_t result;  // set by the task: 1 chosen, 0 cancelled, -1 not shown or out of memory
  const char* title;
  const char* extensions;  // files only
  char* outPath;           // drawers: the chosen drawer, allocated by the task, then the caller's
  const char* drawer;      // NULL: the remembered one
  const char* file;        // NULL: the remembered one
  zvFileSelection* selection;  // files only
};

// The remembered drawer and file are texts of this size.
enum { ZV_REMEMBERED_SIZE = 1024 };

// Starts the task; 0, 1000 when no signal is free for its reports, or 1239
// when the task cannot be started.
int StartRequesterTask();
// Stops the task and waits for its end; safe when it never started.
void StopRequesterTask();
// Whether the task runs.
bool RequesterTaskRunning();

// Hands the job over and pumps events until the task has done it; when the
// pump asks the program to quit meanwhile, the task closes its requester
// and the job ends as cancelled. Without the task nothing runs (the cleared
// job reads as cancelled).
void SubmitRequesterJob(VmThread* L);

// A file requester: 0, or 1000 when it could not be shown, memory ran out
// or another requester is open. The selection says what was chosen.
int RequestFile(VmThread* L, const char* title, const char* extensions, int32_t mode, const char* drawer,
                const char* file, zvFileSelection* selection);
// A drawer requester: 0 or 1000; *outPath is the chosen drawer (the
// caller frees it), NULL when cancelled.
int RequestPath(VmThread* L, const char* title, int32_t mode, const char* drawer, char** outPath);
void FreeFileSelection(zvFileSelection* selection);

// The remembered drawer and file (read them only while no job runs).
const char* RememberedDrawer();
const char* RememberedFile();
// Forgets both (a new run starts from the current directory).
void ForgetRememberedPaths();
