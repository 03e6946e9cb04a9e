// Fuzz target: the LINKFILES database (one name per line, plain or in double
// quotes) on any text. A database it takes must be a table of distinct
// names, each inside the name buffer and free of line ends; a refused one
// must leave the state untouched.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_files.h"
#include "player/options.h"
#include "player/player_state.h"

static FuzzFile Database = {-1, {}};

static void CheckTable(const zvPlayerState* s, size_t size) {
  if (s->linkedFiles == nullptr || s->linkedFileNames == nullptr) FuzzFail("an accepted database without a table");
  const char* first = s->linkedFileNames;
  const char* last = first + size + 2;  // the buffer's two spare bytes
  size_t count = 0;
  for (const zvLinkedFileEntry* e = s->linkedFiles; e->name != nullptr; e++, count++) {
    if (e->name < first || e->name >= last) FuzzFail("a name outside the name buffer");
    size_t length = strnlen(e->name, size_t(last - e->name));
    if (e->name + length >= last) FuzzFail("a name without its terminator");
    if (std::strpbrk(e->name, "\r\n") != nullptr) FuzzFail("a name across lines");
    if (e->offset != 0 || e->size != 0) FuzzFail("a database name with an offset or size");
    for (const zvLinkedFileEntry* f = s->linkedFiles; f != e; f++)
      if (strcasecmp(f->name, e->name) == 0) FuzzFail("a name twice");
  }
  if (count == 0) FuzzFail("an accepted database without names");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!OpenFuzzFile(&Database, "linkfiles") || !SetFuzzFileBytes(&Database, data, size)) return 0;
  zvPlayerState* s = static_cast<zvPlayerState*>(std::calloc(1, sizeof(zvPlayerState)));
  if (s == nullptr) return 0;
  SetPlayerDefaults(s);
  int code = ReadLinkFileDatabase(Database.path, s);
  switch (code) {
    case 0:
      if (s->linkedFiles != nullptr) CheckTable(s, size);
      break;
    case 1000:
    case 1304:
      if (s->linkedFiles != nullptr || s->linkedFileNames != nullptr) FuzzFail("a refused database left a table");
      break;
    default:
      FuzzFail("an unexpected error code");
  }
  std::free(s->linkedFiles);
  std::free(s->linkedFileNames);
  std::free(s);
  return 0;
}
