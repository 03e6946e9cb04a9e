// The private temporary directory behind the assign T:. OpenSystem makes it
// (mode 0700, under $TMPDIR or else /tmp) and CloseSystem removes it with
// all it holds; the path services map "T:" onto it.
#pragma once

// Makes the directory; 0, or -1 when it cannot be made.
int MakeTemporaryDirectory();
// Removes the directory and everything in it without following symbolic
// links: a link is removed, never what it points at. Safe when it was never made,
// and async-signal-safe (a forced end calls it from a signal handler).
void RemoveTemporaryDirectory();
// Its host path without a trailing slash, or NULL while none exists.
const char* TemporaryDirectory();
