// The text library's commands, split over text_library.cpp (fonts, styles,
// measuring, the library's start and end), text_cursor.cpp (cursor,
// margins, tab stops), text_output.cpp (printing and text objects) and
// text_input.cpp (InKeyStr).
#pragma once

#include <cstdint>

#include "vm/aux.h"

VmCommandResult TextResetTabs(VmThread* L);
VmCommandResult TextAddTab(VmThread* L);
VmCommandResult TextLocate(VmThread* L);
VmCommandResult TextSetMargins(VmThread* L);

VmCommandResult TextPrint(VmThread* L);
VmCommandResult TextNPrint(VmThread* L);
VmCommandResult TextOutCommand(VmThread* L);
VmCommandResult TextCreateTextObject(VmThread* L);
VmCommandResult TextDisplayTextObject(VmThread* L);
VmCommandResult TextFreeTextObject(VmThread* L);

VmCommandResult TextInKeyStr(VmThread* L);

// The layers library's part in text output, set when that library opens:
// DisplayTextObject's linked layer and InKeyStr's taking back of its echoes.
// While they are null the object is blitted into the target and the echoes
// stay.
struct zvTextLayerHooks {
  // Adds a layer linked to the text object (0 or an error).
  int (*addTextObjectLayer)(VmThread* L, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
  // Removes the top-most PRINT layer, redrawing when asked (0 or an error).
  int (*removeTopPrintLayer)(VmThread* L, int redraw);
};
extern zvTextLayerHooks TextLayerHooks;
