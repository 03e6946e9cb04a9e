// The link-file database of the LINKFILES option.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/error_codes.h"
#include "base/owned_memory.h"
#include "player/options.h"
#include "platform/files/chunk_file.h"
#include "player/runtime.h"

// Only space and tab count here; CR and LF are handled as line ends.
static bool IsSpace(char c) { return c == ' ' || c == '\t'; }

int ReadLinkFileDatabase(const char* fileName, zvPlayerState* s) {
  SetErrorArgText(fileName);
  // A FIFO or device named here would hold the start up: regular files only.
  zvOwnedChunkFile f(OpenChunkFile(fileName, ZV_FILE_READ));
  if (f == nullptr) return ZV_ERR_CANNOT_READ_FILE;
  int32_t size = f->size;
  // Sizes above 1 GiB are refused, which also keeps size + 2 from overflowing.
  if (size < 0 || size > (1 << 30)) return ZV_ERR_CANNOT_READ_FILE;
  zvOwnedMemory<char> text(static_cast<char*>(std::calloc(size_t(size) + 2, 1)));
  char* buffer = text.get();
  if (buffer == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  int32_t got = ReadChunkFile(f.get(), buffer, size);
  if (got != size) return ZV_ERR_CANNOT_READ_FILE;
  // One entry per line, counted from the LF bytes. The extra calloc entry stays zeroed, and its
  // null name ends the table for CheckFileNameArg. For example, "a\nb\n" gives 3 lines and 4
  // entries.
  size_t lines = 1;
  for (long i = 0; i < size; i++) lines += buffer[i] == '\n';
  zvOwnedMemory<zvLinkedFileEntry> entries(static_cast<zvLinkedFileEntry*>(std::calloc(lines + 1, sizeof(zvLinkedFileEntry))));
  zvLinkedFileEntry* table = entries.get();
  if (table == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  // Names are cut out in place: each gets a terminating zero where its
  // delimiter was, which the buffer's two spare bytes make room for.
  size_t count = 0;
  char* p = buffer;
  char* end = buffer + size;
  int error = 0;
  while (p < end && error == 0) {
    while (p < end && (IsSpace(*p) || *p == '\r' || *p == '\n')) p++;
    if (p >= end) break;
    char* name;
    // A quoted name may hold spaces but no line break; a name left unclosed is a syntax error.
    if (*p == '"') {
      name = ++p;
      while (p < end && *p != '"' && *p != '\r' && *p != '\n') p++;
      if (p >= end || *p != '"') {
        error = ZV_ERR_LINK_FILE_SYNTAX;
        break;
      }
      *p++ = '\0';
    } else {
      name = p;
      while (p < end && !IsSpace(*p) && *p != '\r' && *p != '\n') p++;
      // The delimiter is kept before its place is overwritten by the name's terminator.
      char delimiter = p < end ? *p : '\0';
      *p = '\0';
      if (delimiter == '\n') {
        p++;
        goto store;
      }
      if (p < end) p++;
      // The CR has already been passed, so only LF or the end of the text may follow.
      if (delimiter == '\r') goto after_cr;
    }
    while (p < end && IsSpace(*p)) p++;
    if (p < end && *p == '\r') p++;
  after_cr:
    // Anything else after a name, such as a second word, is a syntax error.
    if (p < end && *p != '\n') {
      error = ZV_ERR_LINK_FILE_SYNTAX;
      break;
    }
    if (p < end) p++;
  store: {
      bool duplicate = false;
      for (size_t i = 0; i < count; i++)
        if (strcasecmp(table[i].name, name) == 0) duplicate = true;
      // Duplicates are compared without regard to case, and the first spelling is kept.
      if (!duplicate && count < lines) table[count++].name = name;
    }
  }
  // A file with no names returns 0 without setting linkedFiles; both buffers are then freed.
  if (error != 0 || count == 0) return error;
  // The entries point into the text buffer, so the state takes both buffers together.
  s->linkedFiles = entries.release();
  s->linkedFileNames = text.release();
  return 0;
}
