// Inside the auxiliary layer: lower-cased names and the registry's tables.
#pragma once

#include "vm/aux.h"

// Lower-cases a text in place through the host's conversion, or the fixed
// Latin-1 rule when the host gives none.
void AuxLowerCase(char* text);
// Pushes a lower-cased copy of the name.
void AuxPushLowerCase(VmThread* L, const char* name);
// Pushes the registry table under key and returns 1. When the entry is not a
// table: with create, a new table replaces it (1); without, nothing is
// pushed (0).
int AuxPushRegistryTable(VmThread* L, const char* key, bool create);
