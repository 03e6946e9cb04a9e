// Candidate positions are tried from left to right; a candidate closer to the
// end than the length of the searched text ends the search.
#include "libs/string/string_search.h"

#include <cstring>

#include "base/name_case.h"

static bool SameBytesIgnoringCase(const unsigned char* a, const unsigned char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (NameLowerCase(a[i]) != NameLowerCase(b[i])) return false;
  }
  return true;
}

int64_t FindBytes(const char* text, size_t length, const char* sub, size_t subLength, size_t from,
                  bool caseSensitive) {
  if (length == 0 || subLength == 0 || subLength > length) return -1;
  if (from > length - subLength) return -1;
  if (caseSensitive) {
    // The C library's search takes time linear in the lengths, where trying
    // each candidate in turn takes their product for a long sub that almost
    // matches everywhere.
    const void* found = memmem(text + from, length - from, sub, subLength);
    return found != nullptr ? int64_t(static_cast<const char*>(found) - text) : -1;
  }
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(sub);
  for (size_t at = from; at <= length - subLength; at++) {
    if (SameBytesIgnoringCase(t + at, s, subLength)) return int64_t(at);
  }
  return -1;
}
