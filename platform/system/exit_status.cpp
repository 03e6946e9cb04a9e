// The program's exit status.
#include "platform/system/exit_status.h"

#include <atomic>

// Other threads may report too (the requester task, the display host's
// watch of the X server), so the mark is atomic.
static std::atomic<int> ErrorReported{0};

void NoteErrorReport() { ErrorReported.store(1); }

int RunExitStatus() { return ErrorReported.load() != 0 ? ZV_EXIT_FAILED : ZV_EXIT_OK; }

void ResetExitStatus() { ErrorReported.store(0); }
