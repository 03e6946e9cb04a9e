/*
 * Splits an ARexx command line of known length at its first blank into the command and the raw
 * remainder. It then copies the remainder without double quotes, turning each unquoted blank into
 * a NUL; with no blank, argc stays 0.
 */
#include "libs/event/rexx_arguments.h"

#include <cstring>

zvRexxArguments SplitRexxArguments(const char* line, size_t length) {
  zvRexxArguments out;
  const char* blank = static_cast<const char*>(memchr(line, ' ', length));
  if (blank == nullptr) {
    out.command.assign(line, length);
    return out;
  }
  out.command.assign(line, size_t(blank - line));
  out.rawargs.assign(blank + 1, size_t(line + length - blank - 1));
  out.argc = 1;
  bool quoted = false;
  for (char c : out.rawargs) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      out.args.push_back('\0');
      out.argc++;
    } else {
      out.args.push_back(c);
    }
  }
  return out;
}
