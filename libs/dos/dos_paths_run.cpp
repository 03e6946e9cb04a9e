// Run and Execute: start a program from a command line, Run without
// waiting, Execute until it ends. A program name in double quotes may hold
// blanks; it is handed on as one name, and the rest of the line as the
// script wrote it.
#include <cstdlib>
#include <cstring>

#include "base/error_codes.h"
#include "libs/dos/dos_commands.h"
#include "libs/dos/dos_paths.h"
#include "platform/files/run_command.h"
#include "player/runtime.h"

static VmCommandResult RunLine(VmThread* L, bool asynchronous) {
  CheckArgCount(L, 1, 1);
  const char* line = CheckPathArg(L, 1);
  if (line == nullptr || line[0] == '\0') return ZV_ERR_WRONG_USAGE;
  const char* start = line;
  const char* end;
  const char* rest;
  if (line[0] == '"') {
    start = line + 1;
    end = std::strchr(start, '"');
    if (end == nullptr) return ZV_ERR_WRONG_USAGE;
    rest = end + 1;
  } else {
    end = std::strchr(line, ' ');
    if (end == nullptr) end = line + std::strlen(line);
    rest = end;
  }
  size_t length = size_t(end - start);
  char* program = static_cast<char*>(std::malloc(length + 1));
  if (program == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  std::memcpy(program, start, length);
  program[length] = '\0';
  while (*rest == ' ') rest++;
  RunCommandLine(program, rest[0] != '\0' ? rest : nullptr, asynchronous);
  std::free(program);
  return 0;
}

VmCommandResult DosRun(VmThread* L) { return RunLine(L, true); }

VmCommandResult DosExecute(VmThread* L) { return RunLine(L, false); }
