// The applet's line map and the rule that names the file and line of a
// failing statement.
//
// The compiled script numbers the lines of all its source files one after
// another; each zvLineRange says which of those lines came from which file.
// The applet reader builds the list (nodes allocated zero-filled with calloc,
// the first one made the head through broker attribute 19); it lives until
// FreeLineRangeList at shutdown.
#pragma once

#include <cstdint>

struct VmThread;

enum { ZV_LINE_RANGE_NAME_SIZE = 1024 };

struct zvLineRange {
  zvLineRange* next;
  int32_t first;  // first line of the range in the compiled script's numbering
  int32_t last;   // last line, inclusive
  int32_t base;   // line number in the source file of the range's first line
  char name[ZV_LINE_RANGE_NAME_SIZE];  // the source file name
};

// The head of the list (broker attribute 19); null when the applet has none.
zvLineRange* LineRangeListHead();
// Frees every node and clears attribute 19.
void FreeLineRangeList();

// Where the failing statement is.
struct zvErrorLocation {
  char file[ZV_LINE_RANGE_NAME_SIZE];
  int32_t line;
};

// The error-location rule, for CurrentLine. Once the applet has been read
// (registry "script" is ":none:"), the first range that holds CurrentLine
// names the file, and the line is CurrentLine - first + base + 1; without
// such a range the file is "---" and the line -1. Before that, the file is
// the registry's "script" (absent: "") and the line is CurrentLine -
// registry "beginline" (absent: 0) + the sum of (last - first) over the
// ranges of that name (compared without regard to case) + 1. Lines beyond
// the 32-bit range saturate. L may be null: the registry then reads as empty.
void FindErrorLocation(VmThread* L, zvErrorLocation* out);
