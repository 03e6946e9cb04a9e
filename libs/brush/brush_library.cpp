// The brush library's drawing-target commands: selecting a brush, its mask
// or its alpha channel, what drawing into them writes, and double
// buffering; and the library's table of all its commands.
#include "base/error_codes.h"
#include "gfx/alpha.h"
#include "libs/brush/brush_commands.h"
#include "libs/brush/brush_constants.h"
#include "libs/libraries.h"
#include "objects/draw_target.h"
#include "player/broker.h"
#include "player/runtime.h"

// This is the shared body of the three select commands, which differ only in the object kind
// passed on.
static VmCommandResult Select(VmThread* L, int32_t kind) {
  CheckArgCount(L, 1, 1);
  return SelectTarget(kind, CheckIntArg(L, 1));
}

static VmCommandResult SelectBrush(VmThread* L) { return Select(L, OBJ_BRUSH); }
static VmCommandResult SelectMask(VmThread* L) { return Select(L, OBJ_MASK); }
static VmCommandResult SelectAlphaChannel(VmThread* L) { return Select(L, OBJ_ALPHACHANNEL); }

static VmCommandResult SetMaskMode(VmThread* L) {
  CheckArgCount(L, 1, 1);
  // The mode is stored as given, with no range check.
  SetAttribute(L, ZVA_MASK_MODE, CheckIntArg(L, 1));
  return 0;
}

static VmCommandResult SetAlphaIntensity(VmThread* L) {
  CheckArgCount(L, 1, 1);
  int32_t level = CheckNumberOrPercentArg(L, 1, 255, 0);
  // Accepted levels run from VANILLACOPY up to 255. Any other value is refused and leaves the
  // attribute unchanged.
  if (level < VANILLACOPY || level > 255) return ZV_ERR_WRONG_USAGE;
  SetAttribute(L, ZVA_ALPHA_INTENSITY, level);
  return 0;
}

static VmCommandResult BeginDoubleBufferCommand(VmThread* L) {
  CheckArgCount(L, 0, 0);
  return BeginDoubleBuffer();
}

static VmCommandResult EndDoubleBuffer(VmThread* L) {
  CheckArgCount(L, 0, 0);
  // This is the same StopDoubleBuffer that ShowBGPic calls before switching pictures.
  return StopDoubleBuffer();
}

static VmCommandResult FlipCommand(VmThread* L) {
  CheckArgCount(L, 0, 0);
  return Flip();
}

// The strings are the script-visible command names. The table ends at the null entry and is
// registered both with the VM and under the name "brush".
static const zvCommandEntry BrushCommands[] = {
    {"CreateBrush", CreateBrush},
    {"DisplayBrush", DisplayBrush},
    {"DisplayBrushPart", DisplayBrushPart},
    {"ScaleBrush", ScaleBrush},
    {"FreeBrush", FreeBrush},
    {"TintBrush", TintBrush},
    {"ReplaceColors", ReplaceColors},
    {"InvertBrush", InvertBrush},
    {"FlipBrush", FlipBrush},
    {"MixBrush", MixBrush},
    {"BrushToGray", BrushToGray},
    {"RotateBrush", RotateBrush},
    {"GetBrushLink", GetBrushLink},
    {"SelectBrush", SelectBrush},
    {"CopyBrush", CopyBrush},
    {"SetBrushTransparency", SetBrushTransparency},
    {"LoadBrush", LoadBrush},
    {"SelectMask", SelectMask},
    {"SetMaskMode", SetMaskMode},
    {"SaveBrush", SaveBrush},
    {"SelectAlphaChannel", SelectAlphaChannel},
    {"SetAlphaIntensity", SetAlphaIntensity},
    {"DeleteAlphaChannel", DeleteAlphaChannel},
    {"CropBrush", CropBrush},
    {"InvertMask", InvertMask},
    {"InvertAlphaChannel", InvertAlphaChannel},
    {"FloodFill", FloodFill},
    {"DeleteMask", DeleteMask},
    {"BeginDoubleBuffer", BeginDoubleBufferCommand},
    {"EndDoubleBuffer", EndDoubleBuffer},
    {"Flip", FlipCommand},
    {"ConvertToBrush", ConvertToBrush},
    {nullptr, nullptr},
};

int OpenBrushLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, BrushCommands, 0);
  RegisterCommandTable(BrushCommands, "brush");
  // This also makes MASKVISIBLE, MASKINVISIBLE and VANILLACOPY available to scripts.
  RegisterConstants(L, BrushConstants);
  return 0;
}
