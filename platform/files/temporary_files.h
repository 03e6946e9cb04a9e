// Temporary files: made with a name of their own inside the private
// temporary directory (T:), and deleted only there.
#pragma once

#include <cstddef>

// Makes a new empty file in T: (mkstemp) and writes its host path into out.
// False when T: does not exist, the file cannot be made or the name does not
// fit.
bool MakeTemporaryFile(char* out, size_t size);
// Deletes the file when its path names an entry directly inside T: (no
// deeper, no ".." or ".", not a directory); anything else is left alone.
// True when it was deleted, or is missing from T: already.
bool DeleteTemporaryFile(const char* path);
