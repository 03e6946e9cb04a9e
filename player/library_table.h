// The 19 command libraries in opening order, and their clean-up functions
// in shutdown order.
#pragma once

struct VmThread;

typedef int (*zvLibraryOpen)(VmThread* L);
typedef void (*zvLibraryCleanup)(VmThread* L);

struct zvLibrary {
  const char* name;
  zvLibraryOpen open;
};

extern const zvLibrary LibraryTable[];
extern const int LibraryCount;

// Runs every library's clean-up in the fixed shutdown order; each one is safe
// when its library was never opened.
void CleanupLibraries(VmThread* L);
