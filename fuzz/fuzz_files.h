// In-memory files for the targets that read the player's files from a path:
// a memfd whose contents each input replaces, named by its /proc path.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzFile {
  int fd;          // -1 until opened
  char path[64];   // "/proc/self/fd/<fd>"
};

// Creates the file once (later calls keep it); false when the system has no
// memfd. The file lives until the process ends.
bool OpenFuzzFile(FuzzFile* file, const char* name);
// Replaces the file's contents with size bytes.
bool SetFuzzFileBytes(FuzzFile* file, const uint8_t* data, size_t size);
// Aborts with a message: an invariant of a reader did not hold.
[[noreturn]] void FuzzFail(const char* what);
