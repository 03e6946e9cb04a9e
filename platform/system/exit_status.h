// The program's exit status. A run that ends cleanly or is stopped quietly
// (a break, a close request, End, a cancelled screen-mode requester) exits
// with 0; a run that ends with an error report (the requester, its text on
// standard error, the DEBUGDEVICE line, the usage line of a start without an
// applet) exits with ZV_EXIT_FAILED. Whoever makes such a report notes it
// here, wherever it is made; the shutdown reads the status last. An error
// raised outside every protected call ends the program at once with
// ZV_EXIT_UNPROTECTED (the engine's own exit).
#pragma once

enum : int { ZV_EXIT_OK = 0, ZV_EXIT_FAILED = 10, ZV_EXIT_UNPROTECTED = 20 };

// The run ends with an error report: the program's status is ZV_EXIT_FAILED.
void NoteErrorReport();
// ZV_EXIT_FAILED once a report was noted, else ZV_EXIT_OK.
int RunExitStatus();
// Forgets the noted report (the start of a run).
void ResetExitStatus();
