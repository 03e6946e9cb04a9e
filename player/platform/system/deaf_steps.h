// Steps that cannot hear the break. The start-up, until the script runs,
// and the opening of the display call code of others (the X library, the
// GL driver) that may wait for ever: for an X server that never answers,
// for threads a driver cannot start. Nothing takes a break meanwhile, so a
// break or a quit that comes while such a step is open, or is pending when
// one opens, starts a grace of ZV_DEAF_STEP_GRACE seconds. A step still
// open when the grace is over ends the process at once: a line on standard
// error, the forced-end work (the temporary folder removed), status
// ZV_EXIT_FAILED. A step that ends in time leaves the break to the script's
// first look, which ends the run as usual.
#pragma once

enum { ZV_DEAF_STEP_GRACE = 5 };

// Steps nest; the grace holds while any is open.
void BeginDeafStep();
void EndDeafStep();
// Called by the break and quit handlers (async-signal-safe).
void NoteBreakInDeafStep();
// The work of a forced end before the process exits: it must be
// async-signal-safe (NULL: none).
void SetForcedEndWork(void (*work)());
