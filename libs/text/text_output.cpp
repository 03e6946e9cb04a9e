// Text output: Print, NPrint and TextOut through the formatter, and text
// objects (CreateTextObject, DisplayTextObject, FreeTextObject).
#include <string>

#include "base/error_codes.h"
#include "gfx/position.h"
#include "libs/text/text_commands.h"
#include "objects/blit_rect.h"
#include "objects/draw_target.h"
#include "objects/text_format.h"
#include "objects/text_objects.h"
#include "player/runtime.h"
#include "vm/api.h"
#include "vm/call.h"

namespace {

// Every argument through the global "tostring", joined by single blanks.
VmCommandResult JoinArguments(VmThread* L, std::string* out) {
  // The global tostring is looked up afresh for each argument and called with that one value.
  // Example: two arguments whose results are "x" and "y" join as "x y".
  int n = VmGetTop(L);
  for (int i = 1; i <= n; i++) {
    VmPushString(L, "tostring");
    VmGetTable(L, VM_GLOBALSINDEX);
    if (VmType(L, -1) != VM_TFUNCTION) {
      SetErrorArgText("tostring()");
      return ZV_ERR_FUNCTION_NOT_FOUND;
    }
    VmPushValue(L, i);
    uint32_t code = VmCall(L, 1, 1);
    // A failed call's code becomes the command's result, and the join stops there.
    if (code != 0) return code;
    if (VmType(L, -1) != VM_TSTRING && VmType(L, -1) != VM_TNUMBER) return ZV_ERR_WRONG_TYPE;
    if (i > 1) *out += ' ';
    out->append(VmToString(L, -1), VmStrLen(L, -1));
    // Popping the result keeps the stack at its starting height for the next argument.
    VmPop(L, 1);
  }
  return 0;
}

VmCommandResult PrintArguments(VmThread* L, bool newLine) {
  CheckArgCount(L, 1, 0);
  std::string text;
  VmCommandResult error = JoinArguments(L, &text);
  if (error) return error;
  // NPrint differs from Print only in this trailing newline, handed to the formatter with the
  // joined text.
  if (newLine) text += '\n';
  return FormatText(L, ZV_TEXT_PRINT_MODE, 0, text.c_str(), 0, 0, 0, POS_LEFT, 0);
}

}  // namespace

VmCommandResult TextPrint(VmThread* L) { return PrintArguments(L, false); }
VmCommandResult TextNPrint(VmThread* L) { return PrintArguments(L, true); }

VmCommandResult TextOutCommand(VmThread* L) {
  CheckArgCount(L, 3, 5);
  int32_t x = CheckIntArg(L, 1);
  int32_t y = CheckIntArg(L, 2);
  const char* text = CheckStringArg(L, 3, nullptr);
  int32_t align = GetOptionalIntArg(L, 4, POS_LEFT);
  int32_t width = GetOptionalIntArg(L, 5, 0);
  // Without the optional arguments the text is left-aligned with width 0.
  return FormatText(L, ZV_TEXT_POSITION_MODE, 0, text, x, y, width, align, 0);
}

VmCommandResult TextCreateTextObject(VmThread* L) {
  CheckArgCount(L, 2, 4);
  int32_t id = CheckIntArg(L, 1);
  const char* text = CheckStringArg(L, 2, nullptr);
  int32_t align = GetOptionalIntArg(L, 3, POS_LEFT);
  int32_t width = GetOptionalIntArg(L, 4, 0);
  // The formatter builds the object under the given id; no position is used until
  // DisplayTextObject.
  return FormatText(L, ZV_TEXT_OBJECT_MODE, id, text, 0, 0, width, align, 0);
}

VmCommandResult TextDisplayTextObject(VmThread* L) {
  CheckArgCount(L, 3, 3);
  int32_t id = CheckIntArg(L, 1);
  int32_t x = CheckIntArg(L, 2);
  int32_t y = CheckIntArg(L, 3);
  zvTextObject* object = FindTextObject(id);
  if (!object) return ZV_ERR_NO_TEXT_OBJECT;
  int32_t error = PrepareDrawing();
  if (error) return error;
  // Both coordinates go through ResolveX and ResolveY with the object's size before the layer or
  // the blit sees them.
  x = ResolveX(x, object->width, 0);
  y = ResolveY(y, object->height, 0);
  if (DrawTarget.layersOn && TextLayerHooks.addTextObjectLayer) {
    error = TextLayerHooks.addTextObjectLayer(L, id, x, y, object->width, object->height);
    // A BGPIC target ends here with the layer only; for other targets control falls through and
    // the object is also blitted.
    if (error || DrawTarget.targetKind == OBJ_BGPIC) return error;
  }
  // Without layers the object is drawn straight into the target.
  const zvBGPic* t = CurrentTarget;
  // Nothing is drawn without a current target or an object bitmap, and the command still returns
  // 0.
  if (t && object->bitmap && DrawTarget.targetKind != OBJ_BGPIC)
    BlitRect({.source = object->bitmap, .destination = DrawTarget.targetBitmap, .area = {.dx = x, .dy = y,
              .width = object->width, .height = object->height, .sourceWidth = object->width,
              .sourceHeight = object->height, .destWidth = t->width, .destHeight = t->height},
              .flags = BLIT_BACKSTORE | BLIT_LAYERREDRAW, .mask = object->mask, .alpha = object->alpha});
  return 0;
}

VmCommandResult TextFreeTextObject(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return FreeTextObjectById(CheckIntArg(L, 1));
}
