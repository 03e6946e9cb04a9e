// The command libraries as the player core sees them: a table of open
// functions in opening order and one clean-up that runs them in shutdown
// order. The program owns the table (app/library_table.cpp) and hands it to
// RunPlayer, so that the core never depends on the command libraries.
#pragma once

#include <cstdint>

struct VmThread;
struct zvPlayerState;

typedef int (*zvLibraryOpen)(VmThread* L);
typedef int (*zvLibraryStart)(VmThread* L);
typedef void (*zvLibraryCleanup)(VmThread* L);
typedef int (*zvDisplayOpen)(VmThread* L, zvPlayerState* state);

// open registers the library's commands and constants in the machine, then
// starts the library's own state as start does. start alone, after the
// clean-up, gives that state again in a machine that keeps the commands (a
// host that runs many scripts in one machine); null when the library keeps
// no state outside the machine.
struct zvLibrary {
  const char* name;
  zvLibraryOpen open;
  zvLibraryStart start;
};

struct zvLibrarySet {
  const zvLibrary* libraries;
  int count;
  // Runs every library's clean-up, the display's end among them, in the
  // fixed shutdown order; each one is safe when its library was never
  // opened.
  zvLibraryCleanup cleanup;
  // The display start-up after the preload list (0 or an error); may be
  // null (no display).
  zvDisplayOpen openDisplay;
  // Called with each label name of the applet before the script runs, so
  // that window labels (CLOSEWINDOW and the like) are waited for; may be null.
  int32_t (*registerLabel)(VmThread* L, const char* name);
};
