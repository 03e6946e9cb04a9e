// Path texts. The split rules are those of the original file system, so
// that "vol:dir/file", "dir/file" and host paths all split alike.
#include "platform/files/path_text.h"

#include <cstdlib>
#include <cstring>

#include "platform/files/assigns.h"

size_t GetPathPart(const char* path) {
  size_t start = 0;
  while (path[start] == '/') start++;  // a leading slash is the root itself
  size_t cut = start;
  for (size_t i = start; path[i] != '\0'; i++) {
    if (path[i] == '/') cut = i;
    else if (path[i] == ':') cut = i + 1;
  }
  return cut;
}

size_t GetFilePart(const char* path) {
  size_t start = 0;
  for (size_t i = 0; path[i] != '\0'; i++)
    if (path[i] == '/' || path[i] == ':') start = i + 1;
  return start;
}

bool AppendPathPart(char* dir, const char* name, size_t size) {
  size_t dirLength = std::strlen(dir), nameLength = std::strlen(name);
  if (nameLength == 0) return dirLength < size;
  if (name[0] == '/' || IsAssignPath(name)) {
    if (nameLength >= size) return false;
    std::memmove(dir, name, nameLength + 1);
    return true;
  }
  bool separator = dirLength > 0 && dir[dirLength - 1] != '/' && dir[dirLength - 1] != ':';
  size_t total = dirLength + (separator ? 1 : 0) + nameLength;
  if (total >= size) return false;
  if (separator) dir[dirLength++] = '/';
  std::memcpy(dir + dirLength, name, nameLength + 1);
  return true;
}

char* AllocPathBuffer() { return static_cast<char*>(std::calloc(1, ZV_PATH_BUFFER_SIZE)); }

void FreePathBuffer(char* buffer) { std::free(buffer); }
