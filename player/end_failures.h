// Failures that the end of a run meets in its clean-up, once no script can
// hear them: a file the script left open whose last bytes cannot be
// written out when the end closes it. The first becomes the run's error
// report when the run has none of its own; every other is said in one line
// on standard error. Either way the run fails.
#pragma once

#include <cstddef>
#include <cstdint>

// Notes the error code and its subject (a file's name).
void NoteEndFailure(int32_t code, const char* subject);
// The first failure noted and not yet taken: its code, with its subject
// copied to subject; 0 when there is none.
int32_t TakeEndFailure(char* subject, size_t size);
// The line on standard error for a failure that is no run's report:
//   ZorvanePlayer: <message> (<subject>)
void SayEndFailure(int32_t code, const char* subject);
