// How an OnARexx handler sees a command line: the command word, the raw
// text after the first blank, and the arguments split at blanks outside
// double quotes (the quotes dropped), separated by NUL bytes.
#pragma once

#include <cstddef>
#include <string>

struct zvRexxArguments {
  std::string command;
  std::string rawargs;
  std::string args;  // the arguments, each ended by a NUL but the last
  int argc = 0;
};

zvRexxArguments SplitRexxArguments(const char* line, size_t length);
