// Sub-file names of linked files, and the file-name argument reader that
// hands a linked file's sub-file name to the command that opens it.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "player/linked_file_names.h"
#include "player/player_state.h"
#include "player/runtime.h"

// The extension of the file part of name, from its last '.', up to the first
// '@' (which would end the name's extension part) and cut to its limit.
static void CopyExtension(const char* name, char* out) {
  const char* file = name;
  for (const char* p = name; *p != '\0'; p++)
    if (*p == '/' || *p == ':') file = p + 1;
  const char* dot = std::strrchr(file, '.');
  size_t n = 0;
  if (dot != nullptr)
    while (dot[n] != '\0' && dot[n] != '@' && n < ZV_CHUNK_EXTENSION_MAX) n++;
  if (n > 0) std::memcpy(out, dot, n);
  out[n] = '\0';
}

int BuildChunkFileName(const char* name, char* out, size_t outSize, int64_t offset, int64_t size,
                       const zvPlayerState* state) {
  if (outSize == 0) return -1;
  char extension[ZV_CHUNK_EXTENSION_MAX + 1];
  CopyExtension(name != nullptr ? name : "", extension);
  int64_t hostOffset = offset + int64_t(state->linkedImageBase);
  int n = std::snprintf(out, outSize, "%s%" PRId64 ":%" PRId64 "*%s@%s", ZV_CHUNK_PREFIX, hostOffset, size,
                        extension, state->scriptFile);
  if (n < 0 || size_t(n) >= outSize) {
    out[0] = '\0';
    return -1;
  }
  return 0;
}

static char FoldCase(char c) {
  char text[2] = {c, '\0'};
  LowerCaseInPlace(text);
  return text[0];
}

static bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (FoldCase(*a) != FoldCase(*b)) return false;
  return *a == *b;
}

const char* CheckFileNameArg(VmThread* L, int index) {
  static char chunkName[ZV_CHUNK_NAME_SIZE];
  size_t length = 0;
  const char* name = CheckStringArg(L, index, &length);
  zvPlayerState* state = GetPlayerState(L);
  if (state == nullptr || state->linkedFiles == nullptr || std::strlen(name) != length) return name;
  for (const zvLinkedFileEntry* e = state->linkedFiles; e->name != nullptr; e++) {
    if (!SameNameIgnoringCase(e->name, name)) continue;
    if (BuildChunkFileName(e->name, chunkName, sizeof chunkName, e->offset, e->size, state) != 0) return name;
    return chunkName;
  }
  return name;
}
