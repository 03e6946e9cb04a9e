// Finding an installed outline font file by family name through fontconfig.
#pragma once

#include <cstddef>

// The file of the installed font whose family is the given one (compared
// without regard to case; fontconfig's substitutes for other families do not
// count). False when there is none or the path does not fit.
bool FindFontFileByFamily(const char* family, bool bold, bool italic, char* out, size_t size);
// Releases what fontconfig holds once no lookup is needed any more.
void ReleaseFontMatching();
