// The grace a break gives the run. A break, hang-up or quit (the host
// signals that ask the run to end) is heard only where the player looks:
// the event pump, the waits, a blocked call that returns. Code of others
// may keep it from looking for ever: the X library waiting for a server
// that stopped answering, a GL or sound driver, a program that Execute
// waits for and that does not end. So each such signal starts a grace of
// ZV_BREAK_GRACE seconds, and a run still going when it is over ends at
// once: a line on standard error, the forced-end work (the temporary
// folder removed), status ZV_EXIT_FAILED.
//
// The grace stops only when the player has done what the signal asked:
// - a quit handed to the script's own CloseWindow handler, which decides
//   what a close request does (a break pending meanwhile keeps it going);
// - the end of the run (CloseBreakGrace, after the shutdown's last step).
// The shutdown is part of the run and ends within the grace, but the time
// it spends writing out the script's open files, and removing the temporary
// folder, does not count: the grace is paused for it and starts afresh
// after it. A slow disk never costs the script's data; a display server
// that stopped answering cannot hold the end.
#pragma once

enum { ZV_BREAK_GRACE = 5 };

// The run of the player program, from before its break handlers are in to
// the end of its shutdown (programs that only borrow the system layer, the
// tests, have no grace).
void OpenBreakGrace();
void CloseBreakGrace();
// Called by the break and quit handlers (async-signal-safe).
void NoteEndingSignal();
// The pump handed the quit to the script's CloseWindow handler.
void NoteQuitHandedToScript();
// Around the writing out of the script's files and the removal of the
// temporary folder in the shutdown.
void PauseBreakGrace();
void ResumeBreakGrace();
// The work of a forced end before the process exits: it must be
// async-signal-safe (NULL: none).
void SetForcedEndWork(void (*work)());
