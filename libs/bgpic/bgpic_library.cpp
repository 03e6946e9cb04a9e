// The background-picture library: its table of commands, and its
// drawing-target commands SelectBGPic and EndSelect.
#include "libs/brush/brush_commands.h"
#include "libs/libraries.h"
#include "objects/draw_target.h"
#include "player/runtime.h"

// Takes exactly one picture number, and only SelectBGPicTarget decides whether it can become the
// target.
static VmCommandResult SelectBGPic(VmThread* L) {
  CheckArgCount(L, 1, 1);
  return SelectBGPicTarget(CheckIntArg(L, 1));
}

static VmCommandResult EndSelectCommand(VmThread* L) {
  CheckArgCount(L, 0, 0);
  return EndSelect();
}

// CreateRainbowBGPic runs the same function as CreateGradientBGPic, and LoadBGPic comes from the
// load file. The null pair ends the table.
static const zvCommandEntry BGPicCommands[] = {
    {"DisplayBGPic", DisplayBGPic},
    {"DisplayBGPicPart", DisplayBGPicPart},
    {"ScaleBGPic", ScaleBGPic},
    {"CreateGradientBGPic", CreateGradientBGPic},
    {"CreateRainbowBGPic", CreateGradientBGPic},
    {"CreateTexturedBGPic", CreateTexturedBGPic},
    {"BrushToBGPic", BrushToBGPic},
    {"BGPicToBrush", BGPicToBrush},
    {"CreateBGPic", CreateBGPic},
    {"FreeBGPic", FreeBGPic},
    {"LoadBGPic", LoadBGPic},
    {"SelectBGPic", SelectBGPic},
    {"EndSelect", EndSelectCommand},
    {nullptr, nullptr},
};

// The same table is registered with the VM and listed under the name "bgpic"; this always returns
// 0.
int OpenBGPicLibrary(VmThread* L) {
  RegisterLibrary(L, nullptr, BGPicCommands, 0);
  RegisterCommandTable(BGPicCommands, "bgpic");
  return 0;
}
