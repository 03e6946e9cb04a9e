// Laying text out in runs of one style: tags, word wrap, tab stops and new
// lines, measured with the current font.
#pragma once

#include <cstdint>

#include "objects/text_run.h"
#include "objects/text_tags.h"

struct VmThread;

enum : int32_t { ZV_TEXT_OBJECT_MODE = 0, ZV_TEXT_PRINT_MODE = 1, ZV_TEXT_POSITION_MODE = 2 };

struct zvLayoutRequest {
  int32_t mode;          // ZV_TEXT_*_MODE: tabs go to tab stops in print mode only
  int32_t startX;        // x of the first run
  int32_t widthLimit;    // 0: no wrapping
  int32_t leftMargin;    // tab stops are absolute: x + leftMargin
  int tagsDisabled;      // "[[" and "]]" still stand for one bracket
  const zvTabStops* tabs;
  zvTextStyle style;     // the style of the first run
};

struct zvTextLayout {
  zvTextRun* runs;   // in layout order; owned
  int32_t x;         // x where the next text would go
  int32_t line;      // line offset of the last line
};

// Lays text (NUL-terminated) out. copy must hold strlen(text) + 1 bytes and
// the stack one entry per "[" of the text; runs point into copy. 0 or an
// error (tags, 1000); on error no runs are left.
int LayoutText(VmThread* L, const char* text, const zvLayoutRequest* request, char* copy,
               zvColourStack* stack, zvTextLayout* out);
// Cuts the trailing spaces of each line's last run when it is underlined or
// the text is not left-aligned; runs left empty are removed.
int TrimLineEnds(zvTextRun** runs, int32_t align);
void FreeTextRuns(zvTextRun* runs);
