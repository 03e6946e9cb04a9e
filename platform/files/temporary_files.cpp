// Temporary files inside the private temporary directory.
#include "platform/files/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/temporary_dir.h"

// Makes and deletes single files directly inside the directory TemporaryDirectory returns.
// MakeTemporaryFile has mkstemp create a "zv-XXXXXX" file and closes it, so only the path is
// handed back. DeleteTemporaryFile accepts only that directory, a slash and one plain name, and
// unlinks it through a descriptor of the directory.
bool MakeTemporaryFile(char* out, size_t size) {
  const char* directory = TemporaryDirectory();
  if (directory == nullptr || size == 0) return false;
  int n = std::snprintf(out, size, "%s/zv-XXXXXX", directory);
  if (n < 0 || size_t(n) >= size) {
    // On failure out is left empty, never holding a partial template.
    out[0] = '\0';
    return false;
  }
  int fd = mkstemp(out);
  if (fd < 0) {
    out[0] = '\0';
    return false;
  }
  close(fd);
  return true;
}

bool DeleteTemporaryFile(const char* path) {
  const char* directory = TemporaryDirectory();
  if (directory == nullptr) return false;
  size_t length = std::strlen(directory);
  // The slash check refuses a path that only shares the prefix, such as "/t/dx/f" for directory
  // "/t/d".
  if (std::strncmp(path, directory, length) != 0 || path[length] != '/') return false;
  const char* name = path + length + 1;
  if (name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0)
    return false;
  int dir = open(directory, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  bool ok = unlinkat(dir, name, 0) == 0 || errno == ENOENT;
  close(dir);
  return ok;
}
