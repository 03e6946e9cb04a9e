// The command libraries as the player opens them: a table of open functions
// in opening order and one clean-up that runs them in shutdown order. The
// table itself lives with the program (library_table.cpp beside main.cpp),
// which hands it to RunPlayer, so that the player core never depends on the
// command libraries.
#pragma once

#include <cstdint>

struct VmThread;

typedef int (*zvLibraryOpen)(VmThread* L);
typedef void (*zvLibraryCleanup)(VmThread* L);
struct zvPlayerState;
typedef int (*zvDisplayOpen)(VmThread* L, zvPlayerState* state);
typedef void (*zvDisplayClose)();

struct zvLibrary {
  const char* name;
  zvLibraryOpen open;
};

struct zvLibrarySet {
  const zvLibrary* libraries;
  int count;
  // Runs every library's clean-up in the fixed shutdown order; each one is
  // safe when its library was never opened.
  zvLibraryCleanup cleanup;
  // The display start-up after the preload list (0 or an error), and the
  // display's end after the clean-ups; either may be null (no display).
  zvDisplayOpen openDisplay;
  zvDisplayClose closeDisplay;
  // Called with each label name of the applet before the script runs, so
  // that window labels (CLOSEWINDOW and the like) are waited for; may be null.
  int32_t (*registerLabel)(VmThread* L, const char* name);
};

// The program's 19 libraries (library_table.cpp, linked with the program).
extern const zvLibrarySet PlayerLibraries;
