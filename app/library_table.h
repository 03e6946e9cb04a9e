// The program's command libraries, the table it hands to RunPlayer.
#pragma once

#include "player/library_set.h"

// The program's 19 libraries (library_table.cpp, linked with the program).
extern const zvLibrarySet PlayerLibraries;
