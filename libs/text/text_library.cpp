// The text library: its command table and constants, the font and style
// state (SetFont, SetFontColor, SetFontStyle), measuring (TextHeight,
// TextWidth, TextExtent), the cursor's attribute tags, and its start and end.
#include <strings.h>

#include "base/error_codes.h"
#include "libs/libraries.h"
#include "libs/text/text_commands.h"
#include "libs/text/text_constants.h"
#include "objects/font.h"
#include "objects/text_objects.h"
#include "objects/text_run.h"
#include "objects/text_state.h"
#include "player/broker.h"
#include "player/runtime.h"
#include "vm/api.h"

// Static storage leaves both hooks null until the layers library fills them in.
zvTextLayerHooks TextLayerHooks;

namespace {

VmCommandResult SetFont(VmThread* L) {
  CheckArgCount(L, 2, 2);
  const char* name = CheckStringArg(L, 1, nullptr);
  int32_t size = CheckIntArg(L, 2);
  // The style goes back to NORMAL on every call, before the same-font check, so even naming the
  // font already open clears bold, shadow and the rest.
  TextStyle.styleBits = ZV_STYLE_NORMAL;
  zvFont* current = CurrentFont;
  if (current && strcasecmp(current->name, name) == 0 && current->size == size) return 0;
  CloseFont(current);
  // The default font stands in from here on, so a failing OpenFontFile returns its error with the
  // default font current, not the closed one.
  CurrentFont = DefaultFont();
  zvFont* font = nullptr;
  int error = OpenFontFile(name, size, &font);
  if (error) return error;
  CurrentFont = font;
  return 0;
}

VmCommandResult SetFontColor(VmThread* L) {
  CheckArgCount(L, 1, 1);
  TextStyle.fontColor = (uint32_t)CheckIntArg(L, 1);
  return 0;
}

// SetFontStyle(style[, colour[, distance or size[, direction]]]).
VmCommandResult SetFontStyle(VmThread* L) {
  CheckArgCount(L, 1, 4);
  int n = VmGetTop(L);
  uint32_t style = (uint32_t)CheckIntArg(L, 1);
  // Any value with the NORMAL bit set, such as 1 or 3, clears every style and ignores the other
  // bits and arguments.
  if (style & ZV_STYLE_NORMAL) {
    TextStyle.styleBits = ZV_STYLE_NORMAL;
    return 0;
  }
  if (style == ZV_STYLE_SHADOW) {
    // Arguments are read from the last one down, so a direction is stored even when the distance
    // read next is refused.
    if (n == 4) TextStyle.shadowDirection = (uint8_t)CheckIntArg(L, 4);
    if (n >= 3) {
      int32_t distance = CheckIntArg(L, 3);
      if (distance < 1 || distance > 64) return ZV_ERR_WRONG_USAGE;
      TextStyle.shadowDistance = (uint8_t)distance;
    }
    if (n >= 2) TextStyle.shadowColor = (uint32_t)CheckIntArg(L, 2);
  } else if (style == ZV_STYLE_EDGE) {
    if (n >= 3) {
      int32_t size = CheckIntArg(L, 3);
      if (size < 1 || size > 8) return ZV_ERR_WRONG_USAGE;
      TextStyle.edgeSize = (uint8_t)size;
    }
    if (n >= 2) TextStyle.edgeColor = (uint32_t)CheckIntArg(L, 2);
  } else if (n > 1) {
    return ZV_ERR_TOO_MANY_ARGUMENTS;
  }
  // Styles add up until NORMAL; the bit NORMAL itself goes with the first.
  TextStyle.styleBits = (TextStyle.styleBits & ~(uint32_t)ZV_STYLE_NORMAL) | style;
  // Example: bits NORMAL (1), then BOLD (2) gives (1 & ~1) | 2 = 2, then ITALIC (4) gives 6; a
  // style of 0 on NORMAL alone gives 0, which goes back to NORMAL.
  if (TextStyle.styleBits == 0) TextStyle.styleBits = ZV_STYLE_NORMAL;
  return 0;
}

VmCommandResult TextHeight(VmThread* L) {
  CheckArgCount(L, 1, 1);
  // The string is only type-checked: the result is the current font's height whatever the text,
  // and 0 with no font.
  CheckStringArg(L, 1, nullptr);
  VmPushNumber(L, CurrentFont ? CurrentFont->height : 0);
  return 1;
}

// The whole text measured with the current style; tags are text here.
int MeasureArgument(VmThread* L, zvTextExtent* extent) {
  size_t length = 0;
  const char* text = CheckStringArg(L, 1, &length);
  // Lengths past INT32_MAX are cut there so the cast to the measurer's int32_t length cannot wrap
  // negative.
  if (length > INT32_MAX) length = INT32_MAX;
  return MeasureTextRun(text, (int32_t)length, extent, &TextStyle);
}

VmCommandResult TextWidth(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvTextExtent extent;
  int error = MeasureArgument(L, &extent);
  if (error) return error;
  VmPushNumber(L, extent.width);
  return 1;
}

void SetNumberField(VmThread* L, const char* name, int32_t value) {
  VmPushString(L, name);
  VmPushNumber(L, value);
  VmSetTable(L, -3);
}

VmCommandResult TextExtent(VmThread* L) {
  CheckArgCount(L, 1, 1);
  zvTextExtent e;
  int error = MeasureArgument(L, &e);
  if (error) return error;
  VmNewTable(L);
  // Each bound adds the extent's extra amount on that side to the measured minimum or maximum;
  // width and height are passed on as measured.
  SetNumberField(L, "minx", e.extraLeft + e.minX);
  SetNumberField(L, "maxx", e.extraRight + e.maxX);
  SetNumberField(L, "miny", e.extraTop + e.minY);
  SetNumberField(L, "maxy", e.extraBottom + e.maxY);
  SetNumberField(L, "width", e.width);
  SetNumberField(L, "height", e.height);
  return 1;
}

const zvCommandEntry TextCommands[] = {
    {"SetFont", SetFont},
    {"SetFontColor", SetFontColor},
    {"TextHeight", TextHeight},
    {"TextWidth", TextWidth},
    {"ResetTabs", TextResetTabs},
    {"AddTab", TextAddTab},
    {"Locate", TextLocate},
    {"SetMargins", TextSetMargins},
    {"SetFontStyle", SetFontStyle},
    {"Print", TextPrint},
    {"NPrint", TextNPrint},
    {"TextOut", TextOutCommand},
    {"CreateTextObject", TextCreateTextObject},
    {"DisplayTextObject", TextDisplayTextObject},
    {"FreeTextObject", TextFreeTextObject},
    {"InKeyStr", TextInKeyStr},
    {"TextExtent", TextExtent},
    {nullptr, nullptr},
};

// Maps the four cursor tags to the field they read or write; any other tag gives null, and both
// hooks then return 0 and change nothing.
int32_t* CursorField(uint32_t tag) {
  switch (tag) {
    case ZVA_CURSOR_X: return &TextCursor.x;
    case ZVA_CURSOR_Y: return &TextCursor.y;
    case ZVA_LEFT_MARGIN: return &TextCursor.leftMargin;
    case ZVA_RIGHT_MARGIN: return &TextCursor.rightMargin;
    default: return nullptr;
  }
}

// The cursor and margins as attribute tags 5 to 8 (the display and select
// code sets and saves them through the broker).
int TextNotifyHook(VmThread*, const zvAttrRequest* r) {
  int32_t* field = CursorField(r->tag);
  const int32_t* value = AttrNumber(r);
  if (field == nullptr || value == nullptr) return 0;
  *field = *value;
  return 1;
}

int TextQueryHook(VmThread*, const zvAttrRequest* r) {
  const int32_t* field = CursorField(r->tag);
  int32_t* result = AttrNumber(r);
  if (field == nullptr || result == nullptr) return 0;
  *result = *field;
  return 1;
}

}  // namespace

int OpenTextLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, TextCommands, 0);
  RegisterCommandTable(TextCommands, "text");
  RegisterConstants(L, TextConstants);
  return StartTextLibrary(L);
}

int StartTextLibrary(VmThread*) {
  // Behind the graphics library's handlers, which open first.
  if (AddSetHandler(TextNotifyHook) != 0 || AddGetHandler(TextQueryHook) != 0) return ZV_ERR_OUT_OF_MEMORY;
  // The state is reset before the font service opens; if opening fails, the error returns with
  // both handlers already added and CurrentFont not set from the service.
  ResetTextState();
  zvFont* font = nullptr;
  int error = OpenFontService(&font);
  if (error) return error;
  CurrentFont = font;
  return 0;
}

void CloseTextLibrary(VmThread* L) {
  (void)L;
  FreeAllTextObjects();
  // The font service is closed only when a current font exists, and CurrentFont is cleared so a
  // later call does nothing more.
  if (CurrentFont) {
    CloseFont(CurrentFont);
    CurrentFont = nullptr;
    CloseFontService();
  }
}
