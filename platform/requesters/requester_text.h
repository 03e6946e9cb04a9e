// Texts of the requesters: the character set at the host's edge, and the
// file pattern a file requester starts with.
#pragma once

#include <cstddef>
#include <string>

// Program text is Latin-1; the host's requesters speak UTF-8.
std::string Latin1ToUtf8(const char* text);
// UTF-8 from the host back to Latin-1; characters outside Latin-1, and
// bytes that are no valid UTF-8, become '?'.
std::string Utf8ToLatin1(const std::string& text);

// The pattern of an extension list into pattern (size bytes, cut to fit):
// "#?" for an empty list, a list beginning with "*", or "#?" itself; a list
// beginning with "#" as it stands (a wildcard pattern of wildcard.h); otherwise the items
// between "|" each with a leading "." unless they have one, inside
// "#?(...|...)": "jpg|png" gives "#?(.jpg|.png)".
void BuildFilePattern(const char* extensions, char* pattern, size_t size);

// The same pattern as shell globs for host file choosers, separated by
// blanks, letters in either case ("#?(.jpg|.gif)" gives "*.[jJ][pP][gG]
// *.[gG][iI][fF]"); empty when the pattern matches everything or has no
// glob form.
std::string FilePatternGlobs(const char* pattern);
