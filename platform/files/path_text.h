// Path texts: where the directory part of a path ends, where its last
// component starts, and joining a name onto a directory. A colon ends a
// volume or assign name ("T:", "PROGDIR:"), a slash separates components.
#pragma once

#include <cstddef>
#include <memory>

// The path buffer that holds a parsed wildcard pattern or a path under
// construction, and the buffer of full names read back from the file system.
enum { ZV_PATH_BUFFER_SIZE = 2050, ZV_FULL_NAME_SIZE = 1024 };

// The position where the directory part ends: the last slash, or the
// character after the last colon, or the start. Cutting the text there keeps
// the directory ("vol:dir/file" -> "vol:dir", "vol:file" -> "vol:"). Leading
// slashes belong to the directory part ("/file" -> "/").
size_t GetPathPart(const char* path);
// The start of the last component: after the last slash or colon.
size_t GetFilePart(const char* path);
// Joins name onto the directory text in dir (a buffer of size bytes): a
// slash is put between them unless dir is empty or ends in a slash or colon;
// an empty name leaves dir as it is; a name that stands on its own (starting
// with a slash, or with an assign such as "T:") replaces dir. False, with
// dir unchanged, when the result does not fit.
bool AppendPathPart(char* dir, const char* name, size_t size);

// A zero-filled ZV_PATH_BUFFER_SIZE block, or NULL.
char* AllocPathBuffer();
void FreePathBuffer(char* buffer);
// A path buffer held by a scope, freed on every way out of it.
struct zvFreePathBuffer {
  void operator()(char* buffer) const { FreePathBuffer(buffer); }
};
using zvOwnedPathBuffer = std::unique_ptr<char, zvFreePathBuffer>;
