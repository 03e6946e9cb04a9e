// Wildcards: our own matcher of the pattern language of the original file
// system, without regard to case (Latin-1):
//   ?      any one character          #x   zero or more of the item x
//   #? *   any text                   %    the empty text
//   (a|b)  one of the alternatives    ~x   any text that x does not match
//   [a-z]  one character of a class   [~a-z]  one character outside it
//   'c     the character c itself (also inside a class)
// An item is a character, ?, %, a class, a group or an item after # or ~.
// A | or ) outside a group is an ordinary character.
#pragma once

#include <cstddef>

// The longest name MatchWildcard looks at; longer names match nothing.
enum { ZV_WILDCARD_NAME_MAX = 65535 };

// Parses pattern into buffer (ZV_PATH_BUFFER_SIZE bytes, see path_text.h).
// True only when the pattern holds wildcards; a plain name gives false and
// still matches itself (without regard to case), and a malformed pattern (an
// unclosed group or class, # or ~ or ' at the end, nesting deeper than 32,
// more than the buffer holds) gives false and matches nothing.
bool ParseWildcard(const char* pattern, char* buffer);
// True when the whole name matches the parsed pattern.
bool MatchWildcard(const char* parsed, const char* name);
