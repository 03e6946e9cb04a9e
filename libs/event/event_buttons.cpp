// The button commands: make, delete, enable and disable callback buttons of
// the current drawing target, and the dump of its list. Hit tests, the
// pressed flags and hovering are the dispatcher's.
#include "libs/event/event_buttons.h"

#include <cstdio>
#include <cstdlib>

#include "base/error_codes.h"
#include "gfx/position.h"
#include "libs/event/event_commands.h"
#include "libs/event/event_constants.h"
#include "libs/event/event_state.h"
#include "libs/layers/layer_commands.h"
#include "player/runtime.h"
#include "vm/aux.h"

// The button record's size as the dump reports it, the same on every host.
enum { ZV_BUTTON_RECORD_SIZE = 84 };

// The current target's owner, or null after 1190.
static zvButtonOwner* CheckButtonTarget() {
  // Only these two target kinds hold buttons.
  int32_t kind = CurrentTargetKind();
  if (kind != 1 && kind != 19) return nullptr;
  return CurrentButtonOwner();
}

static zvBGPicButton* FindButton(zvButtonOwner* owner, int32_t id) {
  // The search is a linear walk, and the first button with the id wins.
  for (zvBGPicButton* b = owner->buttons; b != nullptr; b = b->next)
    if (b->id == id) return b;
  return nullptr;
}

int32_t FreeButton(VmThread* L, zvButtonOwner* owner, zvBGPicButton* b) {
  // When DropButton cannot remove the button, the id becomes the message argument.
  if (DropButton(L, owner, b)) return 0;
  SetErrorArgNumber(b->id);
  return ZV_ERR_NO_BUTTON;
}

// table[key]: nil gives -1, a function a new reference; else 1184.
static int32_t MakeButtonHandler(VmThread* L, int table, const char* key) {
  VmPushString(L, key);
  VmGetTable(L, table);
  if (VmType(L, -1) == VM_TNIL) {
    VmPop(L, 1);
    return -1;
  }
  // A value that is neither nil nor a function raises an error that names the table's argument
  // number.
  if (VmType(L, -1) != VM_TFUNCTION) {
    VmPop(L, 1);
    SetErrorArgNumber(table);
    VmRaiseError(L, ZV_ERR_FUNCTION_EXPECTED);
  }
  return CreateRef(L, VM_REGISTRYINDEX);
}

VmCommandResult EventMakeButton(VmThread* L) {
  CheckArgCount(L, 6, 8);
  int32_t id = CheckIntArg(L, 1);
  int32_t type = CheckIntArg(L, 2);
  zvButtonOwner* owner = CheckButtonTarget();
  if (owner == nullptr) return ZV_ERR_TARGET_NOT_BGPIC;
  // A button with the same id is freed before the new arguments are checked, so a call that then
  // fails has still removed it.
  if (zvBGPicButton* old = FindButton(owner, id)) FreeButton(L, owner, old);
  zvBGPicButton shape{};
  int table, userdataIndex;
  if (type == ZV_SIMPLE_BUTTON) {
    int32_t x = CheckIntArg(L, 3), y = CheckIntArg(L, 4), width = CheckIntArg(L, 5), height = CheckIntArg(L, 6);
    if (width < 1 || height < 1) return ZV_ERR_WRONG_USAGE;
    // The corners are inclusive, and the sum is done in 64 bits before narrowing: x1 100 with
    // width 20 gives x2 119.
    shape.x1 = ResolveX(x, width, 0);
    shape.y1 = ResolveY(y, height, 0);
    shape.x2 = int32_t(int64_t(shape.x1) + width - 1);
    shape.y2 = int32_t(int64_t(shape.y1) + height - 1);
    // The handler table and the optional userdata follow the type-specific arguments: 7 and 8
    // here, 6 and 7 for layer buttons.
    table = 7, userdataIndex = 8;
  } else if (type == ZV_LAYER_BUTTON) {
    int32_t number = 0, code = ReadLayerArg(L, 3, &number);
    if (code != 0) return code;
    if ((code = FindTargetLayer(number, &shape.layer)) != 0) return code;
    shape.pixelExact = CheckIntArg(L, 4);
    shape.activeWhenHidden = CheckIntArg(L, 5);
    // A layer may carry only one button per owner.
    if (FindLayerButton(owner, shape.layer) != nullptr) return ZV_ERR_WRONG_USAGE;
    // Layer buttons are hit-tested against their layer's rectangle, so these corners only mark the
    // button in the dump.
    shape.x2 = shape.y2 = -1;
    table = 6, userdataIndex = 7;
  } else {
    return ZV_ERR_WRONG_USAGE;
  }
  if (VmType(L, table) != VM_TTABLE) {
    SetErrorArgNumber(table);
    return ZV_ERR_TABLE_EXPECTED;
  }
  shape.onmouseover = MakeButtonHandler(L, table, "onmouseover");
  shape.onmouseout = MakeButtonHandler(L, table, "onmouseout");
  shape.onmousedown = MakeButtonHandler(L, table, "onmousedown");
  shape.onmouseup = MakeButtonHandler(L, table, "onmouseup");
  shape.onrightmousedown = MakeButtonHandler(L, table, "onrightmousedown");
  shape.onrightmouseup = MakeButtonHandler(L, table, "onrightmouseup");
  // A button must have at least one handler.
  if (shape.onmouseover == -1 && shape.onmouseout == -1 && shape.onmousedown == -1 && shape.onmouseup == -1 &&
      shape.onrightmousedown == -1 && shape.onrightmouseup == -1)
    return ZV_ERR_WRONG_USAGE;
  zvBGPicButton* b = static_cast<zvBGPicButton*>(std::calloc(1, sizeof(zvBGPicButton)));
  if (b == nullptr) return ZV_ERR_OUT_OF_MEMORY;
  *b = shape;
  b->type = type;
  b->id = id;
  b->enabled = 1;
  b->userdata = -1;
  // Userdata is stored only when it is exactly the last argument given.
  if (VmGetTop(L) == userdataIndex) {
    VmPushValue(L, userdataIndex);
    b->userdata = CreateRef(L, VM_REGISTRYINDEX);
  }
  owner = CurrentButtonOwner();  // the handlers' table reads ran script code
  b->next = owner->buttons;
  owner->buttons = b;
  return 0;
}

// Delete, enable and disable share this lookup, and each takes exactly one id argument.
static VmCommandResult ButtonById(VmThread* L, zvButtonOwner** owner, zvBGPicButton** button) {
  CheckArgCount(L, 1, 1);
  int32_t id = CheckIntArg(L, 1);
  *owner = CheckButtonTarget();
  if (*owner == nullptr) return ZV_ERR_TARGET_NOT_BGPIC;
  *button = FindButton(*owner, id);
  if (*button == nullptr) {
    SetErrorArgNumber(id);
    return ZV_ERR_NO_BUTTON;
  }
  return 0;
}

VmCommandResult EventDeleteButton(VmThread* L) {
  zvButtonOwner* owner;
  zvBGPicButton* b;
  VmCommandResult r = ButtonById(L, &owner, &b);
  return r != 0 ? r : VmCommandResult(FreeButton(L, owner, b));
}

static VmCommandResult SwitchButton(VmThread* L, int32_t enabled) {
  zvButtonOwner* owner;
  zvBGPicButton* b;
  VmCommandResult r = ButtonById(L, &owner, &b);
  // The enabled flag is just set, so repeating a call has no further effect.
  if (r == 0) b->enabled = enabled;
  return r;
}

VmCommandResult EventEnableButton(VmThread* L) { return SwitchButton(L, 1); }
VmCommandResult EventDisableButton(VmThread* L) { return SwitchButton(L, 0); }

VmCommandResult EventDumpButtons(VmThread* L) {
  CheckArgCount(L, 0, 0);
  // The dump uses CurrentButtonOwner directly, so without an owner it prints owner 0 and 0 buttons
  // instead of failing.
  zvButtonOwner* owner = CurrentButtonOwner();
  int32_t count = 0, ownerId = owner != nullptr ? owner->id : 0;
  for (zvBGPicButton* b = owner != nullptr ? owner->buttons : nullptr; b != nullptr; b = b->next) count++;
  // The reported record size is the fixed constant, not the host's sizeof.
  std::printf("BUTTON SYSTEM INFO - BGPIC: %d\nsizeof(zvBGPicButton): %d\nButtons: %d\n", ownerId,
              int(ZV_BUTTON_RECORD_SIZE), count);
  int n = 1;
  // Buttons are numbered from 1 in list order, newest first.
  for (zvBGPicButton* b = owner != nullptr ? owner->buttons : nullptr; b != nullptr; b = b->next)
    std::printf("(%d) Type: %d - X1: %d - Y1: %d - X2: %d - Y2: %d\n", n++, b->type, b->x1, b->y1, b->x2, b->y2);
  std::fflush(stdout);
  return 0;
}
