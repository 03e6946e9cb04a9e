// The private temporary directory behind the assign T:. OpenPlatform makes it
// (mode 0700, under $TMPDIR or else /tmp) and ClosePlatform removes it with
// all it holds; the path services map "T:" onto it.
#pragma once

// Makes the directory; 0, or -1 when it cannot be made. A few descriptors
// are kept open from then on for its removal, which therefore works with
// the descriptor table full.
int MakeTemporaryDirectory();
// Removes the directory and everything in it, at any depth, without
// following symbolic links: a link is removed, never what it points at. The
// user's own folders whose modes keep the owner out get the owner's rights
// first; another file system mounted inside, and what the user may not
// remove, stay. Safe when it was never made, and async-signal-safe (a
// forced end calls it from a signal handler): no allocation, no recursion,
// one folder open at a time. It first closes the descriptors kept for it.
void RemoveTemporaryDirectory();
// Its host path without a trailing slash, or NULL while none exists.
const char* TemporaryDirectory();
